/*
 * Turns a BMP file's bytes into palette indices, one byte per pixel with the top row first, or
 * tells where such rows lie in the file. readHeader checks and gathers the header fields first,
 * and the pixel readers rely on its limits without testing them again. From there run-length
 * pictures go to decodeBmpRle, 1, 2 and 4-bit ones are unpacked into a new image, and uncompressed
 * 8-bit ones are copied or, when the caller hands over the buffer, rearranged inside it.
 * storedStride settles the row distance for uncompressed pictures and proves that the file reaches
 * the end of the last row.
 */
#include "core/exchange/BmpImport.h"

#include "core/exchange/BmpRle.h"

#include <cstring>

namespace quill {

namespace {

constexpr qint64 kFileHeaderSize = 14;
constexpr quint32 kCoreHeaderSize = 12; // OS/2 1.x: 16-bit width and height

enum class Compression { None, RunLength };

struct BmpHeader {
    qint64 pixelOffset = 0;
    int width = 0;
    int height = 0; // number of rows, whatever the direction
    int bitsPerPixel = 8;
    bool topDown = false;
    Compression compression = Compression::None;
};

// Callers check the bounds first; these only assemble the bytes.
unsigned byteAt(QByteArrayView bytes, qint64 at)
{
    return static_cast<unsigned char>(bytes[at]);
}

quint32 littleEndian(QByteArrayView bytes, qint64 at, int size)
{
    // The highest byte is taken first and shifted up by the later ones: the bytes 36 04 00 00 give
    // 0x0436, or 1078.
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | byteAt(bytes, at + i);
    return value;
}

bool isKnownHeaderSize(quint32 size)
{
    // Core (OS/2 1.x), Windows 3 info header, its two extensions with colour
    // masks, OS/2 2.x, and the Windows 95 (v4) and 98 (v5) headers.
    for (quint32 known : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
        if (size == known)
            return true;
    return false;
}

QString compressionName(quint32 code)
{
    switch (code) {
    case 1: return QStringLiteral("RLE8");
    case 2: return QStringLiteral("RLE4");
    case 3: return QStringLiteral("bit fields");
    case 4: return QStringLiteral("JPEG");
    case 5: return QStringLiteral("PNG");
    default: return QStringLiteral("type %1").arg(code);
    }
}

bool isPaletteDepth(quint32 bitsPerPixel)
{
    return bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4 || bitsPerPixel == 8;
}

Status checkFormat(quint32 planes, quint32 bitsPerPixel, quint32 compression)
{
    if (planes != 1)
        return Error::damaged(QStringLiteral("The BMP file is damaged: it claims %1 colour planes instead of 1.").arg(planes));
    if (!isPaletteDepth(bitsPerPixel))
        return Error::refused(QStringLiteral("The BMP file has %1 bits per pixel. Only pictures of palette indices (1, 2, 4 or 8 bits "
                                    "per pixel) can be imported as they are.").arg(bitsPerPixel));
    // Each run-length code goes with one depth: 1 with 8 bits, 2 with 4. Code 1 on a 4-bit picture
    // is refused just as bit fields are.
    const bool runLength = (compression == 1 && bitsPerPixel == 8) || (compression == 2 && bitsPerPixel == 4);
    if (compression != 0 && !runLength)
        return Error::refused(QStringLiteral("The BMP file uses %1 compression for %2 bits per pixel. Only uncompressed, RLE8 (8-bit) and "
                                    "RLE4 (4-bit) pictures can be imported.").arg(compressionName(compression)).arg(bitsPerPixel));
    return {};
}

// Checked before anything is allocated, so a damaged header cannot ask for gigabytes.
Status checkSize(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        return Error::damaged(QStringLiteral("The BMP file is damaged: its size %1 x %2 is not a picture size.").arg(width).arg(height));
    if (width > kMaxDimension || height > kMaxDimension)
        return Error::refused(QStringLiteral("The picture is %1 x %2 pixels; a frame is at most %3 pixels on each side.")
                         .arg(width).arg(height).arg(kMaxDimension));
    // Two sides that pass on their own can still make too large a picture. The product is taken in
    // 64 bits, which sides read from 32-bit fields cannot overflow.
    if (width * height > kMaxFramePixels)
        return Error::refused(QStringLiteral("The picture is %1 x %2 pixels; a frame holds at most %3 pixels.")
                         .arg(width).arg(height).arg(kMaxFramePixels));
    return {};
}

Status checkPixelOffset(const BmpHeader& header, quint32 infoSize, qint64 fileSize)
{
    if (header.pixelOffset < kFileHeaderSize + infoSize)
        return Error::damaged(QStringLiteral("The BMP file is damaged: its pixel data offset %1 lies inside its header.").arg(header.pixelOffset));
    // An offset equal to the file size is refused too, as not even one pixel byte would follow.
    if (header.pixelOffset >= fileSize)
        return Error::damaged(QStringLiteral("The BMP file is damaged: its pixel data offset %1 lies outside the file (%2 bytes).")
                         .arg(header.pixelOffset).arg(fileSize));
    return {};
}

Result<BmpHeader> readHeader(QByteArrayView bmp)
{
    if (bmp.size() < 2 || bmp[0] != 'B' || bmp[1] != 'M')
        return Error::damaged(QStringLiteral("This is not a BMP file: it does not begin with \"BM\"."));
    // Room for the file header and the 4-byte size field that is read next.
    if (bmp.size() < kFileHeaderSize + 4)
        return Error::damaged(QStringLiteral("The BMP file is cut short inside its header."));
    const quint32 infoSize = littleEndian(bmp, kFileHeaderSize, 4);
    if (!isKnownHeaderSize(infoSize))
        return Error::damaged(QStringLiteral("The BMP file has a %1-byte information header, which no BMP version uses.").arg(infoSize));
    // After this the fixed fields can be read without further checks: the 12-byte header ends at
    // byte 26, right after its bit count, and the others end at byte 54 or later, past the
    // compression code at 30 to 33.
    if (bmp.size() < kFileHeaderSize + infoSize)
        return Error::damaged(QStringLiteral("The BMP file is cut short inside its header."));

    // The core header has 16-bit sides at 18 and 20, so planes and bit count follow at 22 and 24,
    // and it has no compression field. The others have 32-bit sides at 18 and 22, which puts
    // planes at 26, bit count at 28 and compression at 30.
    const bool core = infoSize == kCoreHeaderSize;
    const int field = core ? 2 : 4;
    // The step through qint32 brings back the sign: FF FF FF FF becomes -1, which checkSize
    // refuses as a width. A negative height instead means that the top row is stored first.
    const qint64 width = core ? qint64(littleEndian(bmp, 18, 2)) : qint64(qint32(littleEndian(bmp, 18, 4)));
    const qint64 signedHeight = core ? qint64(littleEndian(bmp, 20, 2)) : qint64(qint32(littleEndian(bmp, 22, 4)));
    const qint64 at = 18 + 2 * field;
    const quint32 bitsPerPixel = littleEndian(bmp, at + 2, 2);
    const quint32 compression = core ? 0 : littleEndian(bmp, at + 4, 4);
    if (Status format = checkFormat(littleEndian(bmp, at, 2), bitsPerPixel, compression); !format)
        return format.failure();
    // Negated in 64 bits, since the lowest 32-bit height, -2147483648, has no positive counterpart
    // in 32 bits.
    const qint64 height = signedHeight < 0 ? -signedHeight : signedHeight;
    if (Status size = checkSize(width, height); !size)
        return size.failure();

    BmpHeader header;
    header.width = int(width);
    header.height = int(height);
    header.bitsPerPixel = int(bitsPerPixel);
    header.topDown = signedHeight < 0;
    header.compression = compression == 0 ? Compression::None : Compression::RunLength;
    if (header.topDown && header.compression == Compression::RunLength)
        return Error::damaged(QStringLiteral("The BMP file is damaged: compressed (%1) pictures cannot be stored top-down.")
                         .arg(compressionName(compression)));
    header.pixelOffset = littleEndian(bmp, 10, 4);
    if (Status offset = checkPixelOffset(header, infoSize, bmp.size()); !offset)
        return offset.failure();
    return header;
}

// One stored row of 1, 2 or 4 bits per pixel, the leftmost pixel in the high bits.
void unpackRow(const char* stored, char* out, int width, int bitsPerPixel)
{
    const int perByte = 8 / bitsPerPixel;
    const unsigned mask = (1u << bitsPerPixel) - 1;
    for (int x = 0; x < width; ++x) {
        const unsigned byte = static_cast<unsigned char>(stored[x / perByte]);
        // The leftmost pixel of a byte gets the largest shift. At 2 bits per pixel, x = 5 is the
        // second pixel of byte 1, so the shift is 8 - 2 * 2 = 4.
        const int shift = 8 - bitsPerPixel * (x % perByte + 1);
        out[x] = static_cast<char>((byte >> shift) & mask);
    }
}

// The distance between stored rows, once the file of `fileSize` bytes is
// known to hold them all.
Result<qint64> storedStride(qint64 fileSize, const BmpHeader& header)
{
    const qint64 width = header.width;
    const qint64 rows = header.height;
    // Bits are rounded up to whole bytes, then bytes to a multiple of 4: 10 pixels at 1 bit take 2
    // bytes and a stride of 4, 5 pixels at 8 bits take 5 bytes and a stride of 8.
    const qint64 rowBytes = (width * header.bitsPerPixel + 7) / 8;
    qint64 stride = (rowBytes + 3) / 4 * 4;
    // Only the exact file size tells unpadded rows apart. For 5 x 3 pixels at offset 1078 they end
    // at 1093, while padded rows need at least 1099, so a complete padded file is not taken for
    // one. With a single row the two sizes can be equal, but then the stride has no effect.
    if (header.bitsPerPixel == 8 && width % 4 != 0 && fileSize == header.pixelOffset + width * rows)
        stride = width; // this program's old exports: rows back to back
    // The last row counts without its fill bytes, so a file that leaves those out is still read.
    const qint64 needed = header.pixelOffset + stride * (rows - 1) + rowBytes;
    if (fileSize < needed)
        return Error::damaged(QStringLiteral("The BMP file is cut short: its %1 x %2 pixels end at byte %3 but the file has %4 bytes.")
                         .arg(width).arg(rows).arg(needed).arg(fileSize));
    return stride;
}

Result<IndexedImage> readUncompressed(QByteArrayView bmp, const BmpHeader& header)
{
    const Result<qint64> stride = storedStride(bmp.size(), header);
    if (!stride)
        return stride.failure();
    const qint64 width = header.width;
    const qint64 rows = header.height;
    // Every row is written whole below: no zero-fill first.
    IndexedImage image{header.width, header.height, QByteArray(qsizetype(width) * rows, Qt::Uninitialized)};
    for (int y = 0; y < header.height; ++y) {
        // In a bottom-up file of 3 rows the top row, y = 0, is stored last, as file row 2.
        const qint64 fileRow = header.topDown ? y : rows - 1 - y;
        const char* stored = bmp.data() + header.pixelOffset + fileRow * stride.value();
        if (header.bitsPerPixel == 8)
            std::memcpy(image.rowData(y), stored, size_t(width));
        else
            unpackRow(stored, image.rowData(y), header.width, header.bitsPerPixel);
    }
    return image;
}

// The rows of an uncompressed 8-bit picture kept in its own buffer, put top
// first: the picture is held once, not twice. Rows without fill bytes are
// already where they belong once the headers are dropped from the front
// (which moves no byte); others are moved up, each to at or before where it
// was stored, so none is overwritten unread.
Result<IndexedImage> readUncompressedInPlace(QByteArray&& bmp, const BmpHeader& header)
{
    // Comes before any change to the buffer, so on failure the caller's bytes are as they were.
    const Result<qint64> stride = storedStride(bmp.size(), header);
    if (!stride)
        return stride.failure();
    const qint64 width = header.width;
    const qint64 rows = header.height;
    if (stride.value() == width) {
        bmp.remove(0, qsizetype(header.pixelOffset));
    } else {
        char* data = bmp.data();
        // The rows must be moved in rising order: row r ends at (r + 1) * width, which lies before
        // the stored start of row r + 1. A row longer than the distance it moves overlaps its own
        // source, hence memmove.
        for (qint64 r = 0; r < rows; ++r)
            std::memmove(data + r * width, data + header.pixelOffset + r * stride.value(), size_t(width));
    }
    // Cuts off what is left behind the last row. This cannot lengthen the buffer, because
    // storedStride has shown that the file holds at least this many bytes after the offset.
    bmp.resize(qsizetype(width * rows));
    // Fetched anew, as the calls above can change where the buffer's data starts.
    char* data = bmp.data();
    if (!header.topDown) {
        // Through a spare row: a byte-wise swap is several times slower than three copies.
        QByteArray spare(qsizetype(width), Qt::Uninitialized);
        // With an odd number of rows the middle one stays: 5 rows swap 0 with 4 and 1 with 3.
        for (qint64 top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
            std::memcpy(spare.data(), data + top * width, size_t(width));
            std::memcpy(data + top * width, data + bottom * width, size_t(width));
            std::memcpy(data + bottom * width, spare.constData(), size_t(width));
        }
    }
    return IndexedImage{header.width, header.height, std::move(bmp)};
}

Result<IndexedImage> readPixels(QByteArrayView bmp, const BmpHeader& header)
{
    if (header.compression == Compression::RunLength)
        return decodeBmpRle(bmp, {header.pixelOffset, header.width, header.height, header.bitsPerPixel});
    return readUncompressed(bmp, header);
}

} // namespace

Result<IndexedImage> decodeIndexedBmp(QByteArrayView bmp)
{
    Result<BmpHeader> header = readHeader(bmp);
    if (!header)
        return header.failure();
    return readPixels(bmp, header.value());
}

Result<IndexedImage> decodeIndexedBmp(QByteArray&& bmp)
{
    Result<BmpHeader> header = readHeader(bmp);
    if (!header)
        return header.failure();
    // Packed and run-length pixels are decoded into a new image, so here bmp is only read and
    // keeps its contents.
    if (header->bitsPerPixel != 8 || header->compression != Compression::None)
        return readPixels(bmp, header.value());
    return readUncompressedInPlace(std::move(bmp), header.value());
}

std::optional<StoredRows> storedIndexedRows(QByteArrayView head, qint64 fileSize)
{
    const Result<BmpHeader> header = readHeader(head);
    if (!header || header->bitsPerPixel != 8 || header->compression != Compression::None)
        return std::nullopt;
    // Measured against the size of the whole file, as head need not reach the last row.
    const Result<qint64> stride = storedStride(fileSize, header.value());
    if (!stride)
        return std::nullopt;
    return StoredRows{header->width, header->height, header->pixelOffset, stride.value(), header->topDown};
}

} // namespace quill
