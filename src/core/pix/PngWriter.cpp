/*
 * Builds an indexed PNG in memory from a frame's 8-bit indices and a colour table. Both public
 * functions only describe their input as a PngRows, one from an image in memory and the other from
 * a place inside a file's bytes, and pass it to encode. There the rows are deflated first, then
 * the chunks are appended in the order PNG demands: IHDR, PLTE, tRNS if wanted, IDAT, IEND.
 */
#include "core/pix/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace quill {

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr int kEntries = 256;
constexpr char kBitDepth = 8;
constexpr char kIndexedColour = 3;

void appendBigEndian32(QByteArray& out, quint32 value)
{
    for (int i = 3; i >= 0; --i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void appendChunk(QByteArray& out, const char* type, QByteArrayView data)
{
    appendBigEndian32(out, quint32(data.size()));
    // Kept as an index, not a pointer, since the appends that follow may move the buffer. The CRC
    // covers the type and the data but not the length field.
    const qsizetype typeAt = out.size();
    out.append(type, 4);
    out.append(data);
    const auto* checked = reinterpret_cast<const Bytef*>(out.constData() + typeAt);
    appendBigEndian32(out, quint32(crc32(0, checked, uInt(4 + data.size()))));
}

QByteArray headerData(int width, int height)
{
    QByteArray ihdr;
    appendBigEndian32(ihdr, quint32(width));
    appendBigEndian32(ihdr, quint32(height));
    // 8 bits per index, palette colour; deflate, adaptive filters, no interlace.
    ihdr.append(kBitDepth).append(kIndexedColour).append('\0').append('\0').append('\0');
    return ihdr;
}

// The table is blue, green, red, 0 per entry; PLTE is red, green, blue.
QByteArray paletteData(QByteArrayView colourTable)
{
    QByteArray plte(3 * kEntries, '\0');
    // Red (c = 0) of entry k comes from byte 4k + 2 and blue (c = 2) from byte 4k. Bytes past the
    // end of a short table are skipped and stay 0.
    for (int k = 0; k < kEntries; ++k)
        for (int c = 0; c < 3; ++c)
            if (const qsizetype at = 4 * k + (2 - c); at < colourTable.size())
                plte[3 * k + c] = colourTable[at];
    return plte;
}

// Entries after the transparent one are left out: a shorter tRNS leaves
// them opaque.
QByteArray transparencyData(quint8 index)
{
    // Index 5 gives six bytes: five of 0xFF, then a 0.
    QByteArray alphas(qsizetype(index) + 1, '\xff');
    alphas[index] = '\0';
    return alphas;
}

Result<QByteArray> encode(const PngRows& rows, QByteArrayView colourTable, const PngOptions& options)
{
    if (rows.width <= 0 || rows.height <= 0)
        return Error{QStringLiteral("A frame of %1 x %2 pixels cannot be a PNG picture.").arg(rows.width).arg(rows.height)};
    Result<QByteArray> pixels = deflatedImageChunk(rows, options.compression, options.threads);
    if (!pixels)
        return pixels;
    QByteArray png;
    // Signature 8, IHDR 12 + 13, PLTE 12 + 768, tRNS at most 12 + 256 (rounded up), IEND 12.
    png.reserve(8 + 25 + 780 + 270 + pixels->size() + 12);
    png.append(kSignature, 8);
    appendChunk(png, "IHDR", headerData(rows.width, rows.height));
    appendChunk(png, "PLTE", paletteData(colourTable));
    if (options.transparentIndex)
        appendChunk(png, "tRNS", transparencyData(*options.transparentIndex));
    // Already a whole chunk with its length and CRC, so it must not go through appendChunk.
    png.append(pixels.value());
    appendChunk(png, "IEND", {});
    return png;
}

} // namespace

Result<QByteArray> encodeIndexedPngFile(const IndexedImage& image, QByteArrayView colourTable, const PngOptions& options)
{
    if (!image.isNull() && image.pixels.size() != qsizetype(image.width) * image.height)
        return Error{QStringLiteral("The frame's pixels do not fill %1 x %2.").arg(image.width).arg(image.height)};
    return encode(PngRows{image.pixels.constData(), image.pixels.size(), image.width, image.height}, colourTable, options);
}

Result<QByteArray> encodeIndexedPngFrame(QByteArrayView pixBytes, const FrameLocation& frame, QByteArrayView colourTable, const PngOptions& options)
{
    PngRows rows{nullptr, 0, frame.rowLength, frame.height};
    // With 1000 bytes, an offset of 600 and 500 pixels, 400 are available. An offset past the end
    // gives 0, and data then stays null.
    rows.available = std::clamp<qint64>(pixBytes.size() - frame.pixelOffset, 0, frame.pixelCount());
    if (rows.available > 0)
        rows.data = pixBytes.data() + frame.pixelOffset;
    return encode(rows, colourTable, options);
}

} // namespace quill
