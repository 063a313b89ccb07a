#include "Peers.h"

#include "Report.h"
#include "Timing.h"

#include "core/pix/BmpWriter.h"
#include "core/pix/FileIo.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <cstring>

namespace quill::bench {

namespace {

constexpr int kRuns = 5;
constexpr int kColumns = 10;
constexpr int kSide = 64;

// Pillow is given the frames' indices and the palette as plain files, so it
// does no more than ours: slice, attach the palette, encode, write.
const char* const kPillowScript = R"(import sys
from PIL import Image
raw_path, palette_path, out, side, count, ext = sys.argv[1:7]
side, count = int(side), int(count)
raw = open(raw_path, 'rb').read()
palette = open(palette_path, 'rb').read()
size = side * side
for k in range(count):
    picture = Image.frombuffer('P', (side, side), raw[k * size:(k + 1) * size], 'raw', 'P', 0, 1)
    picture.putpalette(palette)
    picture.save('%s/f%04d.%s' % (out, k, ext))
)";

struct PeerFiles {
    QString sheetBmp;   // every frame in a sheet of kColumns, for ImageMagick to cut
    QString rawIndices; // the frames' indices one after the other, for Pillow
    QString paletteRgb; // 256 x red, green, blue
    QString paletteBmp; // one pixel per palette entry, for ImageMagick's -remap
    QString script;
    int frames = 0;
};

void writeOrDie(const QString& path, const QByteArray& bytes)
{
    if (!writeFileAtomically(path, bytes, Durability::Unsynced))
        qFatal("cannot write %s", qPrintable(path));
}

PeerFiles makePeerFiles(const Workload& w, const QByteArray& table)
{
    const QByteArray pix = readWholeFile(w.manyFrames).value();
    const FrameIndex index = indexFrames(pix);
    PeerFiles files;
    files.frames = int(index.frames.size());
    const int rows = (files.frames + kColumns - 1) / kColumns;
    IndexedImage sheet{kColumns * kSide, rows * kSide, QByteArray(qsizetype(kColumns) * kSide * rows * kSide, '\0')};
    QByteArray raw;
    for (int k = 0; k < files.frames; ++k) {
        const char* pixels = pix.constData() + index.frames[k].pixelOffset;
        raw.append(pixels, kSide * kSide);
        for (int row = 0; row < kSide; ++row)
            std::memcpy(sheet.rowData((k / kColumns) * kSide + row) + (k % kColumns) * kSide, pixels + row * kSide, kSide);
    }
    QByteArray rgb;
    for (int k = 0; k < 256; ++k)
        rgb.append(table[4 * k + 2]).append(table[4 * k + 1]).append(table[4 * k]);
    IndexedImage strip{256, 1, QByteArray(256, '\0')};
    for (int k = 0; k < 256; ++k)
        strip.pixels[k] = static_cast<char>(k);

    const QString dir = w.root + QStringLiteral("/peers");
    QDir().mkpath(dir);
    files.sheetBmp = dir + QStringLiteral("/sheet.bmp");
    files.rawIndices = dir + QStringLiteral("/frames.raw");
    files.paletteRgb = dir + QStringLiteral("/palette.rgb");
    files.paletteBmp = dir + QStringLiteral("/palette.bmp");
    files.script = dir + QStringLiteral("/export.py");
    writeOrDie(files.sheetBmp, encodeBmp(sheet, table));
    writeOrDie(files.rawIndices, raw);
    writeOrDie(files.paletteRgb, rgb);
    writeOrDie(files.paletteBmp, encodeBmp(strip, table));
    writeOrDie(files.script, kPillowScript);
    return files;
}

// Whether a peer wrote what we write: an 8-bit indexed file of the same colours.
const char* sameOutput(const QString& ours, const QString& theirs)
{
    const QImage a(ours);
    const QImage b(theirs);
    if (b.isNull())
        return "its file does not load";
    if (b.format() != QImage::Format_Indexed8)
        return "its file is not 8-bit indexed";
    if (a.convertToFormat(QImage::Format_RGB32) != b.convertToFormat(QImage::Format_RGB32))
        return "its colours differ from ours";
    return "same 8-bit indexed pixels as ours";
}

struct Peer {
    const char* label;
    QString program;
    QStringList args;
    QString firstFile;
};

void comparePeer(const char* what, double ours, const QString& oursFirst, const Peer& peer, const QString& out)
{
    const double theirs = medianMs(kRuns, [&] { runOrDie(peer.program, peer.args); }, [&] { emptyFolder(out); });
    printRatio(what, ours, peer.label, theirs, Target{});
    printNote(sameOutput(oursFirst, out + QLatin1Char('/') + peer.firstFile));
}

} // namespace

void benchPeers(const Workload& w, const QString& cli)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    const QString magick = QStringLiteral("/usr/bin/convert"); // not a stand-in earlier on PATH
    const bool hasMagick = QFile::exists(magick);
    const bool hasPillow = QFile::exists(python) && QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import PIL")}) == 0;
    if (!hasMagick)
        printNote("ImageMagick (/usr/bin/convert) is not installed: no comparison with it");
    if (!hasPillow)
        printNote("Python with PIL (python3-pil) is not installed: no comparison with Pillow");
    if (!hasMagick && !hasPillow)
        return;

    const QByteArray table = Palette::fromPaletteFile(readWholeFile(w.game + QStringLiteral("/data/reg/palettes/drrender.pal")).value(), PaletteKind::Default).colourTable();
    const PeerFiles files = makePeerFiles(w, table);
    const QString ours = w.root + QStringLiteral("/peer-ours");
    const QString out = w.root + QStringLiteral("/peer-out");
    const QString count = QString::number(files.frames);
    for (const bool png : {false, true}) {
        QStringList args{QStringLiteral("export-set"), w.manyFrames, ours, QStringLiteral("--game"), w.game};
        if (png)
            args << QStringLiteral("--png");
        const double oursMs = medianMs(kRuns, [&] { runOrDie(cli, args); }, [&] { emptyFolder(ours); });
        const QString oursFirst = ours + (png ? QStringLiteral("/T0000.png") : QStringLiteral("/T0000.BMP"));
        const QString ext = png ? QStringLiteral("png") : QStringLiteral("bmp");
        const char* what = png ? "export-set 2000 PNG: ours" : "export-set 2000 BMP: ours";
        if (hasMagick) {
            // +dither -remap keeps the frames' own colours and stores them
            // indexed; -type Palette would quantise every tile anew.
            const QString target = (png ? QStringLiteral("PNG8:") : QStringLiteral("BMP3:")) + out + QStringLiteral("/f%04d.") + ext;
            comparePeer(what, oursMs, oursFirst,
                        {"ImageMagick +dither -remap", magick,
                         {files.sheetBmp, QStringLiteral("-crop"), QStringLiteral("64x64"), QStringLiteral("+repage"), QStringLiteral("+dither"),
                          QStringLiteral("-remap"), files.paletteBmp, QStringLiteral("-strip"), target},
                         QStringLiteral("f0000.") + ext},
                        out);
        }
        if (hasPillow)
            comparePeer(what, oursMs, oursFirst,
                        {"Pillow script", python, {files.script, files.rawIndices, files.paletteRgb, out, QString::number(kSide), count, ext},
                         QStringLiteral("f0000.") + ext},
                        out);
    }
}

} // namespace quill::bench
