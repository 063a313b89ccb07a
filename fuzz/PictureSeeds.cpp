/*
 * Makes small BMP and PNG files in memory, as named starting inputs for fuzzing the picture
 * decoders. Common kinds are drawn as a QImage and encoded by Qt; other layouts, such as
 * run-length rows, packed low depths and interlacing, are assembled field by field from a
 * BmpLayout or PngLayout. Every picture is 7 x 5 with pixels from fixed formulas. The two public
 * functions at the end return the lists, and a file that could not be encoded stays in its list
 * with empty bytes.
 */
#include "PictureSeeds.h"

#include "core/pix/IndexedImage.h"
#include "images/PngExchange.h"
#include "support/PictureFiles.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>

#include <array>
#include <initializer_list>

namespace quill::fuzz {

namespace {

// Some data below is written for exactly seven columns: the run lengths in rle8Rows and rle4Rows,
// and the two padding bytes in bmpPictureSeeds. A new width must change those as well.
constexpr int kWidth = 7; // odd, so that rows need padding at every depth
constexpr int kHeight = 5;

// Appends the low `size` bytes, lowest first, and drops the rest: 0x0A0B0C with size 3 becomes 0C
// 0B 0A.
void putLe(QByteArray& out, quint32 value, int size)
{
    for (int i = 0; i < size; ++i, value >>= 8)
        out.append(static_cast<char>(value & 0xFF));
}

// Each value keeps its low 8 bits, and callers rely on the wrap: 255 - 31 * 20 = -365 becomes 147.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int value : values)
        out.append(static_cast<char>(value));
    return out;
}

// PNG stores its numbers highest byte first, the reverse of BMP.
void putBe32(QByteArray& out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

QByteArray viaQt(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A failed write returns an empty array, not whatever part had already reached the buffer.
    return writer.write(image) ? bytes : QByteArray();
}

QImage indexedRamp(int colours)
{
    QImage image(kWidth, kHeight, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int k = 0; k < colours; ++k)
        table.append(qRgb(k * 37 % 256, 255 - k * 11 % 256, k * 5 % 256));
    // The table must be set before the pixels, because setPixel rejects an index that has no entry
    // in it.
    image.setColorTable(table);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, uint((x + 3 * y) % colours));
    return image;
}

QImage colourRamp(QImage::Format format)
{
    // Drawn once with alpha and then converted, so every format starts from the same picture. No
    // channel overflows: the largest are 216, 240 and 200, and alpha falls from 255 to 75.
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, qRgba(x * 36, y * 60, (x + y) * 20, 255 - x * 30));
    return image.convertToFormat(format);
}

// ---- BMP by hand ----

struct BmpLayout {
    // The seed list fills these fields by position, so their order is part of how the struct is
    // used.
    int bits = 24;
    quint32 compression = 0; // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    int colours = 0;         // table entries
    bool topFirst = false;   // a negative height
};

QByteArray bmpFile(const BmpLayout& layout, const QByteArray& pixels)
{
    const quint32 masks = layout.compression == 3 ? 12 : 0;
    // The pixels start after the 14-byte file header, the 40-byte info header, the masks and the
    // table: 14 + 40 + 0 + 4 * 16 = 118 for the RLE files, 66 with bit fields. What is appended
    // below must add up to this.
    const quint32 offset = 14 + 40 + masks + 4 * quint32(layout.colours);
    QByteArray out("BM");
    putLe(out, offset + quint32(pixels.size()), 4);
    putLe(out, 0, 4);
    putLe(out, offset, 4);
    putLe(out, 40, 4);
    putLe(out, kWidth, 4);
    // A negative height means the top row comes first; the cast stores -5 as 0xFFFFFFFB.
    putLe(out, layout.topFirst ? quint32(-kHeight) : quint32(kHeight), 4);
    putLe(out, 1, 2);
    putLe(out, quint32(layout.bits), 2);
    putLe(out, layout.compression, 4);
    putLe(out, quint32(pixels.size()), 4);
    putLe(out, 2835, 4);
    putLe(out, 2835, 4);
    putLe(out, quint32(layout.colours), 4);
    putLe(out, 0, 4);
    // The red, green and blue masks sit between the header and the colour table, and are already
    // counted in the offset.
    if (masks) {
        putLe(out, 0x00FF0000u, 4);
        putLe(out, 0x0000FF00u, 4);
        putLe(out, 0x000000FFu, 4);
    }
    // Entries are blue, green, red and a zero byte: k = 2 gives 0x020406, stored as 06 04 02 00.
    for (int k = 0; k < layout.colours; ++k)
        putLe(out, quint32(k * 0x010203) & 0xFFFFFFu, 4);
    return out + pixels;
}

// Four bytes a pixel make every row a multiple of four, so no padding is needed. The mask leaves
// the fourth byte 0.
QByteArray rows32()
{
    QByteArray pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            putLe(pixels, quint32(x * 0x102030 + y * 0x050505) & 0xFFFFFFu, 4);
    return pixels;
}

// Each row: a run, a literal stretch, a run to the end; then the end of the
// file. The literal stretch is padded to a 16-bit boundary as the format asks.
QByteArray rle8Rows()
{
    QByteArray out;
    for (int y = 0; y < kHeight; ++y) {
        // The three pieces cover 2 + 3 + 2 = 7 pixels, a full row, and the highest index used is
        // 9, inside the 16-entry table.
        out.append(bytesOf({2, y + 1}));
        out.append(bytesOf({0, 3, 7, 8, 9, 0}));
        out.append(bytesOf({2, 4}));
        // A pair of 0, 0 ends the row; 0, 1 after the loop ends the picture.
        out.append(bytesOf({0, 0}));
    }
    out.append(bytesOf({0, 1}));
    return out;
}

QByteArray rle4Rows()
{
    QByteArray out;
    for (int y = 0; y < kHeight; ++y) {
        // In RLE4 a run alternates the two halves of its byte, so this gives 1, 2, 1. With three
        // literal pixels and a run of one, the row is 3 + 3 + 1 = 7.
        out.append(bytesOf({3, 0x12}));
        // Three literal pixels, 3, 4 and 5, take a byte and a half; the last half byte is filler,
        // and two bytes already end on a 16-bit boundary.
        out.append(bytesOf({0, 3, 0x34, 0x50}));
        out.append(bytesOf({1, y}));
        out.append(bytesOf({0, 0}));
    }
    // A jump over the last row, as encoders write for the background.
    out.append(bytesOf({0, 2, 0, 0}));
    out.append(bytesOf({0, 1}));
    return out;
}

// An OS/2 1.x file: a 12-byte header and 3-byte table entries.
QByteArray coreHeaderBmp()
{
    // 21 bytes of pixels round up to a stride of 24, so each row gets 3 bytes of padding and the
    // file is 26 + 24 * 5 = 146 bytes long.
    const int stride = (kWidth * 3 + 3) / 4 * 4;
    QByteArray out("BM");
    putLe(out, quint32(26 + stride * kHeight), 4);
    putLe(out, 0, 4);
    putLe(out, 26, 4);
    putLe(out, 12, 4);
    // This older header holds width and height in 2 bytes each, where the 40-byte one uses 4.
    putLe(out, kWidth, 2);
    putLe(out, kHeight, 2);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            putLe(out, quint32(x * 0x203040 + y) & 0xFFFFFFu, 3);
        out.append(QByteArray(stride - kWidth * 3, '\0'));
    }
    return out;
}

// ---- PNG by hand ----

struct PngLayout {
    // Filled by position in the seed list. channels must match colourType, since scanLine writes
    // that many samples a pixel without checking.
    int depth = 8;
    int colourType = 0;   // 0 grey, 2 RGB, 3 indexed, 4 grey with alpha, 6 RGBA
    int channels = 1;
    int paletteSize = 0;  // PLTE entries, indexed only
    int transparent = 0;  // tRNS entries, indexed only
    bool interlaced = false;
};

// Sample (x, y) of a small pattern, within the depth.
int sample(const PngLayout& layout, int x, int y, int channel)
{
    // An index must stay below the palette size, which may be smaller than the depth allows; other
    // samples stay below 2 to the depth. With 4 entries, x = 6, y = 4 gives (18 + 20) % 4 = 2.
    const int limit = layout.colourType == 3 ? layout.paletteSize : 1 << layout.depth;
    return (x * 3 + y * 5 + channel * 7) % limit;
}

// One filtered scan line (filter 0) of `width` pixels starting at column x0
// stepping by dx, packed at the layout's depth.
QByteArray scanLine(const PngLayout& layout, int y, int x0, int dx)
{
    QByteArray line(1, '\0');
    int bitsUsed = 0;
    for (int x = x0; x < kWidth; x += dx) {
        for (int c = 0; c < layout.channels; ++c) {
            const int value = sample(layout, x, y, c);
            if (layout.depth >= 8) {
                // 16-bit samples go high byte first.
                if (layout.depth == 16)
                    line.append(static_cast<char>(value >> 8));
                line.append(static_cast<char>(value & 0xFF));
                continue;
            }
            // Samples fill a byte from its high bits: at depth 2 the shifts are 6, 4, 2, 0, and
            // then a new byte starts. Depths 1, 2 and 4 divide 8, so no sample crosses a byte, and
            // each line starts on a fresh one.
            if (bitsUsed % 8 == 0)
                line.append('\0');
            const int shift = 8 - layout.depth - bitsUsed % 8;
            line.back() = static_cast<char>(line.back() | (value << shift));
            bitsUsed += layout.depth;
        }
    }
    return line;
}

QByteArray scanLines(const PngLayout& layout)
{
    struct Pass {
        int x0, y0, dx, dy;
    };
    // The seven Adam7 passes in the order PNG requires, each with its first column and row and its
    // steps. Together they visit every pixel once.
    static constexpr std::array<Pass, 7> kAdam7{{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
    static constexpr std::array<Pass, 1> kWhole{{{0, 0, 1, 1}}};
    QByteArray raw;
    const auto passes = layout.interlaced ? QList<Pass>(kAdam7.begin(), kAdam7.end()) : QList<Pass>(kWhole.begin(), kWhole.end());
    for (const Pass& pass : passes) {
        // Without this skip, scanLine would still return its filter byte for an empty row, and the
        // decoder would read every later line out of step.
        if (pass.x0 >= kWidth) // a pass with no columns has no rows either
            continue;
        for (int y = pass.y0; y < kHeight; y += pass.dy)
            raw.append(scanLine(layout, y, pass.x0, pass.dx));
    }
    return raw;
}

QByteArray pngFile(const PngLayout& layout)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    putBe32(header, kWidth);
    putBe32(header, kHeight);
    // After depth and colour type come the compression and filter methods, both 0 as PNG defines
    // them, and then the interlace flag.
    header.append(bytesOf({layout.depth, layout.colourType, 0, 0, layout.interlaced ? 1 : 0}));
    out += test::pngChunk("IHDR", header);
    if (layout.paletteSize) {
        QByteArray palette;
        for (int k = 0; k < layout.paletteSize; ++k)
            palette.append(bytesOf({k * 40, 255 - k * 20, k * 9}));
        out += test::pngChunk("PLTE", palette);
    }
    // tRNS must follow PLTE and precede IDAT. It may be shorter than the palette: three entries
    // give alphas 0, 64 and 128, and the remaining colours are opaque.
    if (layout.transparent) {
        QByteArray alpha;
        for (int k = 0; k < layout.transparent; ++k)
            alpha.append(static_cast<char>(k * 64));
        out += test::pngChunk("tRNS", alpha);
    }
    out += test::pngChunk("IDAT", qCompress(scanLines(layout)).mid(4)); // past qCompress's own length prefix
    out += test::pngChunk("IEND", {});
    return out;
}

IndexedImage indexRamp()
{
    IndexedImage image{kWidth, kHeight, QByteArray(qsizetype(kWidth) * kHeight, '\0')};
    // The values wrap at 256, so the last, 34 * 13 = 442, is stored as 186. All 35 stay distinct,
    // because 13 and 256 share no factor.
    for (qsizetype i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<char>(i * 13);
    return image;
}

} // namespace

QList<Seed> bmpPictureSeeds()
{
    QByteArray rows16;
    for (int y = 0; y < kHeight; ++y) {
        // Five bits a channel: 0x0421 adds one to each of red, green and blue per column, and
        // 0x1000 adds four to red per row. The mask keeps the unused top bit clear.
        for (int x = 0; x < kWidth; ++x)
            putLe(rows16, quint32(x * 0x0421 + y * 0x1000) & 0x7FFFu, 2);
        rows16.append(QByteArray(2, '\0')); // 14 bytes, padded to 16
    }
    return {
        {QStringLiteral("mono.bmp"), viaQt(indexedRamp(2).convertToFormat(QImage::Format_Mono), "bmp")},
        {QStringLiteral("four.bmp"), viaQt(indexedRamp(16), "bmp")},
        {QStringLiteral("eight.bmp"), viaQt(indexedRamp(256), "bmp")},
        {QStringLiteral("rgb24.bmp"), viaQt(colourRamp(QImage::Format_RGB32), "bmp")},
        {QStringLiteral("rgb32.bmp"), bmpFile({32, 0, 0, false}, rows32())},
        {QStringLiteral("fields32.bmp"), bmpFile({32, 3, 0, false}, rows32())},
        {QStringLiteral("rgb16.bmp"), bmpFile({16, 0, 0, false}, rows16)},
        {QStringLiteral("rle8.bmp"), bmpFile({8, 1, 16, false}, rle8Rows())},
        {QStringLiteral("rle4.bmp"), bmpFile({4, 2, 16, false}, rle4Rows())},
        {QStringLiteral("top32.bmp"), bmpFile({32, 0, 0, true}, rows32())},
        {QStringLiteral("os2.bmp"), coreHeaderBmp()},
    };
}

QList<Seed> pngPictureSeeds(QByteArrayView gameTable)
{
    // gameTable colours export.png alone; the other files bring their own colours.
    const Result<QByteArray> own = encodeIndexedPng(indexRamp(), gameTable);
    return {
        {QStringLiteral("export.png"), own ? own.value() : QByteArray()},
        {QStringLiteral("mono.png"), viaQt(indexedRamp(2).convertToFormat(QImage::Format_Mono), "png")},
        {QStringLiteral("indexed8.png"), viaQt(indexedRamp(200), "png")},
        {QStringLiteral("grey8.png"), viaQt(colourRamp(QImage::Format_Grayscale8), "png")},
        {QStringLiteral("grey16.png"), viaQt(colourRamp(QImage::Format_Grayscale16), "png")},
        {QStringLiteral("rgb.png"), viaQt(colourRamp(QImage::Format_RGB32), "png")},
        {QStringLiteral("rgba.png"), viaQt(colourRamp(QImage::Format_ARGB32), "png")},
        {QStringLiteral("rgba64.png"), viaQt(colourRamp(QImage::Format_RGBA64), "png")},
        {QStringLiteral("indexed2.png"), pngFile({2, 3, 1, 4, 0, false})},
        {QStringLiteral("indexed4.png"), pngFile({4, 3, 1, 16, 3, false})},
        {QStringLiteral("grey1.png"), pngFile({1, 0, 1, 0, 0, false})},
        {QStringLiteral("grey2.png"), pngFile({2, 0, 1, 0, 0, false})},
        {QStringLiteral("grey4.png"), pngFile({4, 0, 1, 0, 0, false})},
        {QStringLiteral("greyalpha.png"), pngFile({8, 4, 2, 0, 0, false})},
        {QStringLiteral("rgb16.png"), pngFile({16, 2, 3, 0, 0, false})},
        {QStringLiteral("interlaced.png"), pngFile({8, 3, 1, 32, 0, true})},
        {QStringLiteral("interlaced-rgba.png"), pngFile({8, 6, 4, 0, 0, true})},
    };
}

} // namespace quill::fuzz
