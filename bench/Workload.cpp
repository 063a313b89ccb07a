/*
 * Builds the input files for the benchmarks under one root folder and returns their paths. Pixels
 * come from a gradient formula, with seeded noise on top for the texture-like frames, so each run
 * makes the same frames. The sample game is written first, because the PIX files go into its
 * folder and the BMP takes its palette. A failed file write ends the process.
 */
#include "Workload.h"

#include "core/game/SampleGame.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/FileIo.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"

#include <QDir>
#include <QRandomGenerator>

namespace quill::bench {

namespace {

// A diagonal gradient: compresses to almost nothing (a 64 x 64 frame to
// about 1 KB of PNG), which flatters an encoder.
IndexedImage pattern(int width, int height, int seed)
{
    IndexedImage image{width, height, QByteArray(qsizetype(width) * height, '\0')};
    // Indices stay within 16 to 215, so the noise of 0 to 3 added by textureLikeFrame cannot wrap
    // a byte. With seed 3, pixel (8, 4) gets 2 + 1 + 3 + 16 = 22.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[qsizetype(y) * width + x] = static_cast<char>((x / 4 + y / 4 + seed) % 200 + 16);
    return image;
}

} // namespace

IndexedImage textureLikeFrame(int width, int height, int seed)
{
    IndexedImage image = pattern(width, height, seed);
    // The seed alone fixes the noise, so a frame can be made again exactly.
    QRandomGenerator noise(quint32(seed) + 1);
    for (char& pixel : image.pixels)
        pixel = static_cast<char>(pixel + char(noise.generate() & 3));
    return image;
}

namespace {

QList<PixFrame> frames(int count, int width, int height, const char* prefix, bool textureLike = false)
{
    QList<PixFrame> result;
    // The index k both names the frame, as in T0007.PIX, and seeds its pixels. Without noise the
    // gradient repeats after 200 frames.
    for (int k = 0; k < count; ++k)
        result.append({QByteArray(prefix) + QByteArray::number(k).rightJustified(4, '0') + ".PIX",
                       textureLike ? textureLikeFrame(width, height, k) : pattern(width, height, k)});
    return result;
}

void write(const QString& path, const QByteArray& bytes)
{
    if (!writeFileAtomically(path, bytes, Durability::Unsynced))
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

Workload makeWorkload(const QString& root)
{
    Workload w;
    w.root = root;
    w.game = QDir(root).filePath(QStringLiteral("game"));
    if (!writeSampleGame(w.game))
        qFatal("cannot write the workload's game");
    const QString pixelmap = w.game + QStringLiteral("/data/pixelmap/");
    w.manyFrames = pixelmap + QStringLiteral("MANY.PIX");
    w.bigFrame = pixelmap + QStringLiteral("BIG.PIX");
    w.previewFile = pixelmap + QStringLiteral("SHEET.PIX");
    w.flatFrames = pixelmap + QStringLiteral("FLAT.PIX");
    write(w.manyFrames, encodePix(frames(2000, 64, 64, "T", true)));
    // Same count, size and names as the file above, so the two differ only in the noise.
    write(w.flatFrames, encodePix(frames(2000, 64, 64, "T")));
    write(w.bigFrame, encodePix({{"BIG.PIX", pattern(1024, 1024, 3)}}));
    w.hugeFrame = pixelmap + QStringLiteral("HUGE.PIX");
    write(w.hugeFrame, encodePix({{"HUGE.PIX", textureLikeFrame(4096, 4096, 5)}}));
    w.hugeFlatFrame = pixelmap + QStringLiteral("HUGEFLAT.PIX");
    write(w.hugeFlatFrame, encodePix({{"HUGEFLAT.PIX", pattern(4096, 4096, 5)}}));
    write(w.previewFile, encodePix(frames(196, 64, 64, "S")));

    w.folder = QDir(root).filePath(QStringLiteral("folder"));
    QDir(w.folder).mkpath(QStringLiteral("sub"));
    // Odd files go to the sub folder, and widths cycle through 32, 40, 48, 56 and 64: f = 7 gives
    // sub/F007.PIX with frames 48 pixels wide.
    for (int f = 0; f < 200; ++f) {
        const QString name = QStringLiteral("%1/F%2.PIX").arg(f % 2 ? w.folder + QStringLiteral("/sub") : w.folder).arg(f, 3, 10, QLatin1Char('0'));
        write(name, encodePix(frames(20, 32 + f % 5 * 8, 32, "F")));
    }
    // In the workload game's colours, which the import is told to use: a game
    // stored beside the built program (the quick start stores its sample
    // game there) then changes nothing.
    w.importBmp = QDir(root).filePath(QStringLiteral("frame.bmp"));
    write(w.importBmp, encodeBmp(pattern(64, 64, 99), loadGamePalette(w.game, PaletteKind::Default).colourTable()));
    return w;
}

} // namespace quill::bench
