// Writes small valid inputs for each fuzz target, so the fuzzers start from
// files shaped like the real ones: make_seeds DIR
#include "PictureSeeds.h"

#include "core/exchange/Manifest.h"
#include "core/game/ConfigFile.h"
#include "core/game/SampleGame.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PaletteFiles.h"
#include "core/pix/PixWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

using namespace quill;

// Pixel i holds i * 7 modulo 256. As 7 and 256 share no factor, 256 pixels pass before the
// sequence repeats, so neighbouring pixels and rows differ: pixel 36 is 252 and pixel 37 wraps to
// 3.
IndexedImage ramp(int width, int height)
{
    IndexedImage image{width, height, QByteArray(qsizetype(width) * height, '\0')};
    for (qsizetype i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<char>(i * 7);
    return image;
}

// The folder must exist already, since opening a file does not make one. An older file of the name
// is replaced, and a short write counts as failure.
bool put(const QDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A seed that came out empty is a failure and is not written, but the seeds after it still are.
bool putAll(const QDir& dir, const QList<quill::fuzz::Seed>& seeds)
{
    bool ok = true;
    for (const quill::fuzz::Seed& seed : seeds)
        ok &= !seed.bytes.isEmpty() && put(dir, seed.name, seed.bytes);
    return ok;
}

QByteArray sampleManifest()
{
    Manifest manifest{QStringLiteral("ROAD.PIX"), QStringLiteral("drrender.pal, gamma 0"), {}};
    // Size and checksum come from the same ramp, so the entry is consistent in itself although no
    // picture file is written beside it.
    manifest.frames.append({0, "ROAD.PIX", 4, 3, QStringLiteral("000_ROAD.png"), pixelChecksum(ramp(4, 3).pixels)});
    manifest.frames.append({1, "LONGER_NAME!.PIX", 3, 3, QStringLiteral("001_LONGER_NAME!.bmp"), pixelChecksum(ramp(3, 3).pixels)});
    return encodeManifest(manifest);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // A wrong call gives 2, a failed write 1.
    if (argc != 2)
        return 2;
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // These come first because put() does not make folders.
    for (const char* sub : {"pix", "palette", "bmp", "config", "png", "picture", "manifest", "palettefiles"})
        root.mkpath(QString::fromLatin1(sub));
    const QByteArray table = Palette::fromPaletteFile({}, PaletteKind::Default).colourTable();
    bool ok = true;
    ok &= put(root, "pix/one.pix", encodePix({{"ROAD.PIX", ramp(4, 3)}}));
    ok &= put(root, "pix/three.pix", encodePix({{"A.PIX", ramp(5, 2)}, {"LONGER_NAME!.PIX", ramp(3, 3)}, {"C.PIX", ramp(1, 1)}}));
    ok &= put(root, "palette/default.pal", samplePaletteFile(false));
    ok &= put(root, "palette/short.pal", samplePaletteFile(true).left(100));
    // A row of 13 pixels needs three bytes of BMP padding, a row of 8 none.
    ok &= put(root, "bmp/odd.bmp", encodeBmp(ramp(13, 5), table));
    ok &= put(root, "bmp/square.bmp", encodeBmp(ramp(8, 8), table));
    // Four records are filled up with zeros to 128 bytes; the last one ends the file without
    // filling.
    ok &= put(root, "config/full.cfg", encodeTaggedText("D:\\CARMA\\").leftJustified(128, '\0') +
                                           encodeTaggedInt(1).leftJustified(128, '\0') + encodeTaggedInt(0).leftJustified(128, '\0') +
                                           encodePlainText("-nosound").leftJustified(128, '\0') + encodeTaggedInt(1));
    // put() accepts no bytes at all, which putAll() would report as a failure.
    ok &= put(root, "config/empty.cfg", {});
    const QList<fuzz::Seed> pngs = fuzz::pngPictureSeeds(Palette::fromPaletteFile(samplePaletteFile(false), PaletteKind::Default).colourTable());
    ok &= putAll(QDir(root.filePath("png")), pngs);
    // The picture folder gets the PNG seeds a second time, since that decoder is given both
    // formats.
    ok &= putAll(QDir(root.filePath("picture")), pngs + fuzz::bmpPictureSeeds());
    ok &= put(root, "manifest/two.json", sampleManifest());
    ok &= put(root, "manifest/empty-list.json", encodeManifest({QStringLiteral("E.PIX"), {}, {}}));
    const Palette game = Palette::fromPaletteFile(samplePaletteFile(false), PaletteKind::Default);
    ok &= put(root, "palettefiles/game.gpl", writeGimpPalette(game, QStringLiteral("Carmageddon")));
    ok &= put(root, "palettefiles/game.act", writeAdobeColourTable(game, quint8(0)));
    ok &= put(root, "palettefiles/game-jasc.pal", writeJascPalette(game));
    // One failure does not stop the run, so the other seeds are there even when the result is 1.
    return ok ? 0 : 1;
}
