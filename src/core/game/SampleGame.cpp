#include "core/game/SampleGame.h"

#include "core/exchange/FileOps.h"
#include "core/exchange/RewriteSteps.h"
#include "core/pix/FileIo.h"
#include "core/pix/SystemFiles.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"

#include <QDir>

#include <cmath>

namespace quill {

namespace {

struct SampleRgb {
    int red, green, blue;
};

// Expects a hue of 0 or more, in degrees, and the other two from 0 to 1. The hue picks one of six
// sectors, which decides the channel that gets the full chroma c, the one that gets the partial x
// and the one that gets none; m then lifts all three. Hue 0, saturation 0.8, value 1 gives c =
// 0.8, x = 0, m = 0.2, so (255, 51, 51).
SampleRgb fromHsv(double hue, double saturation, double value)
{
    const double h = std::fmod(hue, 360.0) / 60.0;
    const double c = value * saturation;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    const double m = value - c;
    const int sector = int(h);
    const double r = sector == 0 || sector == 5 ? c : sector == 1 || sector == 4 ? x : 0;
    const double g = sector == 1 || sector == 2 ? c : sector == 0 || sector == 3 ? x : 0;
    const double b = sector == 3 || sector == 4 ? c : sector == 2 || sector == 5 ? x : 0;
    auto byte = [m](double v) { return int(std::lround((v + m) * 255)); };
    return {byte(r), byte(g), byte(b)};
}

// Sixteen ramps of sixteen shades: ramp 0 is grey, the others walk round the
// colour wheel, dark to light, as game palettes are usually laid out.
SampleRgb sampleColour(int index, bool menu)
{
    const int ramp = index / 16;
    const int shade = index % 16;
    if (ramp == 0)
        return {shade * 17, shade * 17, shade * 17};
    // The menu palette starts half way round the wheel and is paler, so one index gives clearly
    // different colours in the two: ramp 1 has hue 0 in the default palette and 204 in the menu
    // one.
    const int hue = menu ? (ramp * 24 + 180) % 360 : (ramp - 1) * 24;
    const double saturation = menu ? 0.45 : 0.8;
    // Shade 0 still has value 0.15, so only the grey ramp reaches black.
    const double value = 0.15 + 0.85 * shade / 15.0;
    return fromHsv(hue, saturation, value);
}

IndexedImage blankImage(int width, int height)
{
    // Widened before the multiplication, so the product is not computed in int.
    return IndexedImage{width, height, QByteArray(qsizetype(width) * height, '\0')};
}

// Calls paint(x, y) once for each pixel, row by row from the top, and keeps the low 8 bits of the
// result as the palette index.
template <typename Paint>
IndexedImage paintImage(int width, int height, Paint paint)
{
    IndexedImage image = blankImage(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[qsizetype(y) * width + x] = static_cast<char>(paint(x, y) & 0xFF);
    return image;
}

// The clamp keeps a shade that runs over inside its own ramp: shadeOf(1, 20) is 31, not 36 in ramp
// 2. The ramp itself is not limited, so callers must pass 0 to 15.
int shadeOf(int ramp, int shade)
{
    return ramp * 16 + std::clamp(shade, 0, 15);
}

QList<PixFrame> textureFrames()
{
    return {
        {"CHECKER.PIX", paintImage(64, 64, [](int x, int y) { return ((x / 8 + y / 8) % 2) ? shadeOf(0, 15) : shadeOf(0, 2); })},
        {"BRICKS.PIX", paintImage(64, 32, [](int x, int y) {
             // Every second course is shifted by half a brick: the upright joints fall at x = 0,
             // 16, 32 in the first course and at x = 8, 24, 40 in the next.
             const bool mortar = y % 8 == 0 || (x + (y / 8 % 2) * 8) % 16 == 0;
             return mortar ? shadeOf(0, 11) : shadeOf(1, 6 + (x * 7 + y * 3) % 4);
         })},
        {"GRASS.PIX", paintImage(32, 32, [](int x, int y) { return shadeOf(6, 5 + (x * 13 + y * 7 + x * y) % 6); })},
        {"STRIPES.PIX", paintImage(13, 40, [](int x, int y) { return shadeOf(2 + (y / 5) % 13, 8 + x % 3); })},
        {"GRADIENT.PIX", paintImage(128, 16, [](int x, int) { return shadeOf(9, x / 8); })},
        {"TARMAC.PIX", paintImage(48, 48, [](int x, int y) {
             return (x == 23 || x == 24) && y % 12 < 6 ? shadeOf(3, 15) : shadeOf(0, 4 + (x * 5 + y * 11) % 3);
         })},
        {"WOOD.PIX", paintImage(37, 21, [](int x, int y) { return shadeOf(2, 5 + int(3 * std::sin(x * 0.4 + y * 0.1) + 3)); })},
        {"BARREL.PIX", paintImage(16, 24, [](int x, int y) {
             // Brightest in the middle and darker to both sides: x = 7 and 8 give shade 15, x = 0
             // and 15 give shade 8.
             return y % 8 == 0 ? shadeOf(0, 6) : shadeOf(1, 15 - std::abs(2 * x - 15) / 2);
         })},
        {"TARGET.PIX", paintImage(40, 40, [](int x, int y) {
             // The centre lies between pixels because the size is even; each ring is 4 pixels
             // wide, starting with a white one.
             const int ring = int(std::hypot(x - 19.5, y - 19.5)) / 4;
             return ring % 2 ? shadeOf(12, 12) : shadeOf(0, 15);
         })},
    };
}

// All 256 colours as a grid of swatches over a strip of ramps, so a palette
// change is plain to see.
IndexedImage showcaseImage()
{
    return paintImage(320, 200, [](int x, int y) {
        // The 16 rows left below y = 184 are the 16 shades, darkest on top; each ramp from 1 to 15
        // is 22 pixels wide, the last one cut to 12.
        if (y >= 184)
            return shadeOf(1 + x / 22 % 15, (y - 184));
        if (x % 20 == 0 || y % 11 == 0 || y >= 176)
            return 0;
        // Row and column of the swatch are ramp and shade: x = 45, y = 30 lies in column 2 of row
        // 2, which is index 34.
        return (y / 11) * 16 + x / 20;
    });
}

QList<PixFrame> iconFrames()
{
    QList<PixFrame> frames;
    for (int k = 0; k < 200; ++k) {
        // The radius repeats every 5 icons and the ramp every 15, so icon k and icon k + 15 have
        // the same picture and differ only in name.
        const int ramp = 1 + k % 15;
        const int radius = 3 + k % 5;
        frames.append({QStringLiteral("ICON%1.PIX").arg(k, 3, 10, QLatin1Char('0')).toLatin1(),
                       paintImage(16, 16, [&](int x, int y) {
                           const double d = std::hypot(x - 7.5, y - 7.5);
                           // Shaded from the centre outwards; at the largest radius, 7, the shade
                           // is still 1 or more, so the clamp is not needed here.
                           return d <= radius ? shadeOf(ramp, 15 - int(d * 2)) : shadeOf(0, 1);
                       })});
    }
    return frames;
}

} // namespace

QByteArray samplePaletteFile(bool menu)
{
    QByteArray file(65, '\0');
    // The text is exactly 24 bytes long, so the replacement leaves the header at 65 bytes. Colour
    // k then starts at byte 65 + 4 * k, and the whole file has 1089 bytes.
    file.replace(0, 24, "Quillmark sample palette");
    for (int k = 0; k < 256; ++k) {
        const SampleRgb colour = sampleColour(k, menu);
        file.append(static_cast<char>(colour.red));
        file.append(static_cast<char>(colour.green));
        file.append(static_cast<char>(colour.blue));
        file.append('\0');
    }
    return file;
}

Status writeSampleGame(const QString& dir)
{
    const QDir root(dir);
    for (const char* sub : {"data/reg/palettes", "data/pixelmap"}) {
        if (!root.mkpath(QString::fromLatin1(sub)))
            return Error{QStringLiteral("Cannot create %1").arg(root.filePath(QString::fromLatin1(sub)))};
    }
    const QList<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("CARMA.EXE"), QByteArrayLiteral("Quillmark sample game: a placeholder, not the game.\n")},
        {QString::fromLatin1(kDefaultPalettePath), samplePaletteFile(false)},
        {QString::fromLatin1(kMenuPalettePath), samplePaletteFile(true)},
        {QStringLiteral("data/pixelmap/TEXTURES.PIX"), encodePix(textureFrames())},
        {QStringLiteral("data/pixelmap/SHOWCASE.PIX"), encodePix({{"SHOWCASE.PIX", showcaseImage()}})},
        {QStringLiteral("data/pixelmap/ICONS.PIX"), encodePix(iconFrames())},
    };
    // What is there already is kept. The same bytes are left alone; a PIX
    // file of other bytes (the sample, edited) is replaced as every change
    // is, locked and kept as its backup; any other file of other bytes (a real
    // game's program or palette) stops the command before anything is written.
    QList<std::pair<QString, QByteArray>> toWrite;
    for (const auto& [name, bytes] : files) {
        const QString path = root.filePath(name);
        if (fileKind(path) == FileKind::Missing) {
            toWrite.append({path, bytes});
            continue;
        }
        // A file that cannot be read counts as different, so it ends in the same two cases below
        // as one with other bytes.
        const Result<QByteArray> there = readWholeFile(path);
        if (there && there.value() == bytes)
            continue;
        if (!path.endsWith(QLatin1String(".PIX")))
            return Error{QStringLiteral("%1 is there already and is not the sample's: nothing was written.").arg(path)};
        toWrite.append({path, bytes});
    }
    // A failure here returns at once and leaves the files written before it in place; a second run
    // skips those, since their bytes already match.
    for (const auto& [path, bytes] : toWrite) {
        // A plain reference for the lambda to capture, as not every compiler lets it capture a
        // structured binding.
        const QByteArray& content = bytes;
        // The kind is asked again, so a PIX file that appeared since the first loop is rewritten
        // rather than treated as new. The rewrite ignores the old bytes it is handed.
        const Status written = fileKind(path) == FileKind::Missing
                                   ? writeNewFileAtomically(path, content)
                                   : runWholeRewrite(FileOps::system(), path, [&content](QByteArrayView) { return Result<QByteArray>(content); });
        if (!written)
            return written;
    }
    return {};
}

} // namespace quill
