#include "core/exchange/BmpImport.h"

#include "core/pix/BmpWriter.h"

#include <cstring>

namespace quill {

namespace {

constexpr qint64 kFileHeaderSize = 14;
constexpr quint32 kCoreHeaderSize = 12; // OS/2 1.x: 16-bit width and height

enum class Compression { None, Rle8 };

struct BmpHeader {
    qint64 pixelOffset = 0;
    int width = 0;
    int height = 0; // number of rows, whatever the direction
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
    case 2: return QStringLiteral("RLE4");
    case 3: return QStringLiteral("bit fields");
    case 4: return QStringLiteral("JPEG");
    case 5: return QStringLiteral("PNG");
    default: return QStringLiteral("type %1").arg(code);
    }
}

Status checkFormat(quint32 planes, quint32 bitsPerPixel, quint32 compression)
{
    if (planes != 1)
        return Error{QStringLiteral("The BMP file is damaged: it claims %1 colour planes instead of 1.").arg(planes)};
    if (bitsPerPixel != 8)
        return Error{QStringLiteral("The BMP file has %1 bits per pixel. Only 8-bit (256 colour) pictures can be imported.")
                         .arg(bitsPerPixel)};
    if (compression > 1)
        return Error{QStringLiteral("The BMP file uses %1 compression. Only uncompressed and RLE8 pictures can be imported.")
                         .arg(compressionName(compression))};
    return {};
}

// Checked before anything is allocated, so a damaged header cannot ask for gigabytes.
Status checkSize(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        return Error{QStringLiteral("The BMP file is damaged: its size %1 x %2 is not a picture size.").arg(width).arg(height)};
    if (width > kMaxDimension || height > kMaxDimension)
        return Error{QStringLiteral("The picture is %1 x %2 pixels; a frame is at most %3 pixels on each side.")
                         .arg(width).arg(height).arg(kMaxDimension)};
    if (width * height > kMaxFramePixels)
        return Error{QStringLiteral("The picture is %1 x %2 pixels; a frame holds at most %3 pixels.")
                         .arg(width).arg(height).arg(kMaxFramePixels)};
    return {};
}

Result<BmpHeader> readHeader(QByteArrayView bmp)
{
    if (bmp.size() < 2 || bmp[0] != 'B' || bmp[1] != 'M')
        return Error{QStringLiteral("This is not a BMP file: it does not begin with \"BM\".")};
    if (bmp.size() < kFileHeaderSize + 4)
        return Error{QStringLiteral("The BMP file is cut short inside its header.")};
    const quint32 infoSize = littleEndian(bmp, kFileHeaderSize, 4);
    if (!isKnownHeaderSize(infoSize))
        return Error{QStringLiteral("The BMP file has a %1-byte information header, which no BMP version uses.").arg(infoSize)};
    if (bmp.size() < kFileHeaderSize + infoSize)
        return Error{QStringLiteral("The BMP file is cut short inside its header.")};

    const bool core = infoSize == kCoreHeaderSize;
    const int field = core ? 2 : 4;
    const qint64 width = core ? qint64(littleEndian(bmp, 18, 2)) : qint64(qint32(littleEndian(bmp, 18, 4)));
    const qint64 signedHeight = core ? qint64(littleEndian(bmp, 20, 2)) : qint64(qint32(littleEndian(bmp, 22, 4)));
    const qint64 at = 18 + 2 * field;
    const quint32 compression = core ? 0 : littleEndian(bmp, at + 4, 4);
    if (Status format = checkFormat(littleEndian(bmp, at, 2), littleEndian(bmp, at + 2, 2), compression); !format)
        return Error{format.error()};
    const qint64 height = signedHeight < 0 ? -signedHeight : signedHeight;
    if (Status size = checkSize(width, height); !size)
        return Error{size.error()};

    BmpHeader header;
    header.width = int(width);
    header.height = int(height);
    header.topDown = signedHeight < 0;
    header.compression = compression == 1 ? Compression::Rle8 : Compression::None;
    if (header.topDown && header.compression == Compression::Rle8)
        return Error{QStringLiteral("The BMP file is damaged: compressed (RLE8) pictures cannot be stored top-down.")};

    header.pixelOffset = littleEndian(bmp, 10, 4);
    if (header.pixelOffset < kFileHeaderSize + infoSize)
        return Error{QStringLiteral("The BMP file is damaged: its pixel data offset %1 lies inside its header.").arg(header.pixelOffset)};
    if (header.pixelOffset >= bmp.size())
        return Error{QStringLiteral("The BMP file is damaged: its pixel data offset %1 lies outside the file (%2 bytes).")
                         .arg(header.pixelOffset).arg(bmp.size())};
    return header;
}

IndexedImage blankImage(const BmpHeader& header)
{
    return {header.width, header.height, QByteArray(qsizetype(header.width) * header.height, '\0')};
}

Result<IndexedImage> readUncompressed(QByteArrayView bmp, const BmpHeader& header)
{
    const qint64 width = header.width;
    const qint64 rows = header.height;
    qint64 stride = bmpRowStride(header.width);
    if (width % 4 != 0 && bmp.size() == header.pixelOffset + width * rows)
        stride = width; // this program's old exports: rows back to back
    const qint64 needed = header.pixelOffset + stride * (rows - 1) + width;
    if (bmp.size() < needed)
        return Error{QStringLiteral("The BMP file is cut short: its %1 x %2 pixels end at byte %3 but the file has %4 bytes.")
                         .arg(width).arg(rows).arg(needed).arg(bmp.size())};

    IndexedImage image = blankImage(header);
    for (int y = 0; y < header.height; ++y) {
        const qint64 fileRow = header.topDown ? y : rows - 1 - y;
        std::memcpy(image.rowData(y), bmp.data() + header.pixelOffset + fileRow * stride, size_t(width));
    }
    return image;
}

// Position of the RLE8 decoder; rows are counted from the bottom, as stored.
struct RleCursor {
    qint64 pos = 0;
    int x = 0;
    int y = 0;
};

Error damagedRle(const RleCursor& cursor, const QString& what)
{
    return Error{QStringLiteral("The BMP file's compressed (RLE8) pixels are damaged: %1 near byte %2.").arg(what).arg(cursor.pos)};
}

// Places `count` pixels at the cursor, from `source` or all of value `fill`.
Status place(IndexedImage& image, RleCursor& cursor, int count, const char* source, char fill)
{
    if (cursor.y >= image.height || cursor.x + count > image.width)
        return damagedRle(cursor, QStringLiteral("%1 pixels do not fit in the picture").arg(count));
    char* out = image.rowData(image.height - 1 - cursor.y) + cursor.x;
    if (source)
        std::memcpy(out, source, size_t(count));
    else
        std::memset(out, fill, size_t(count));
    cursor.x += count;
    return {};
}

Status absoluteRun(QByteArrayView bmp, IndexedImage& image, RleCursor& cursor, int count)
{
    if (cursor.pos + count > bmp.size())
        return damagedRle(cursor, QStringLiteral("the file ends inside a run"));
    if (Status placed = place(image, cursor, count, bmp.data() + cursor.pos, 0); !placed)
        return placed;
    cursor.pos += count + (count & 1); // runs are padded to a 16-bit boundary
    return {};
}

Status moveTo(const IndexedImage& image, RleCursor& cursor, int x, int y)
{
    if (x > image.width || y > image.height)
        return damagedRle(cursor, QStringLiteral("a move leaves the picture"));
    cursor.x = x;
    cursor.y = y;
    return {};
}

Status delta(QByteArrayView bmp, const IndexedImage& image, RleCursor& cursor)
{
    if (cursor.pos + 2 > bmp.size())
        return damagedRle(cursor, QStringLiteral("the file ends inside a move"));
    const int dx = int(byteAt(bmp, cursor.pos));
    const int dy = int(byteAt(bmp, cursor.pos + 1));
    cursor.pos += 2;
    return moveTo(image, cursor, cursor.x + dx, cursor.y + dy);
}

Result<IndexedImage> readRle8(QByteArrayView bmp, const BmpHeader& header)
{
    IndexedImage image = blankImage(header); // pixels no code sets stay 0
    RleCursor cursor{header.pixelOffset};
    for (;;) {
        if (cursor.pos + 2 > bmp.size()) {
            if (cursor.y >= image.height) // every row was ended: the end marker alone is missing
                return image;
            return damagedRle(cursor, QStringLiteral("the file ends before the end of the picture"));
        }
        const int count = int(byteAt(bmp, cursor.pos));
        const int code = int(byteAt(bmp, cursor.pos + 1));
        cursor.pos += 2;
        Status step;
        if (count > 0)
            step = place(image, cursor, count, nullptr, static_cast<char>(code));
        else if (code == 0)
            step = moveTo(image, cursor, 0, cursor.y + 1); // end of line
        else if (code == 1)
            return image; // end of bitmap
        else if (code == 2)
            step = delta(bmp, image, cursor);
        else
            step = absoluteRun(bmp, image, cursor, code);
        if (!step)
            return Error{step.error()};
    }
}

Result<IndexedImage> readPixels(QByteArrayView bmp, const BmpHeader& header)
{
    return header.compression == Compression::Rle8 ? readRle8(bmp, header) : readUncompressed(bmp, header);
}

} // namespace

Result<IndexedImage> decodeIndexedBmp(QByteArrayView bmp)
{
    Result<BmpHeader> header = readHeader(bmp);
    if (!header)
        return Error{header.error()};
    return readPixels(bmp, header.value());
}

Result<IndexedImage> decodeBmpForFrame(QByteArrayView bmp, int width, int height)
{
    Result<BmpHeader> header = readHeader(bmp);
    if (!header)
        return Error{header.error()};
    if (header->width != width || header->height != height)
        return Error{QStringLiteral("The picture is %1 x %2 but the frame is %3 x %4.")
                         .arg(header->width).arg(header->height).arg(width).arg(height)};
    return readPixels(bmp, header.value());
}

} // namespace quill
