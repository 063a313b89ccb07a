/*
 * Checks the chunk structure of PNG files and writes frames as PNG or BMP, chosen by the target's
 * name. checkPngChunks walks the file with bigEndian32 and crc32 and never unpacks pixels. Both
 * writeFrameImage overloads hand a BMP straight to its writer but finish encoding a PNG first, so
 * a failed encoding leaves the target untouched.
 */
#include "images/PngExchange.h"

#include "core/exchange/PictureCodecs.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/FileIo.h"
#include "core/pix/PngWriter.h"

#include <array>

namespace quill {

namespace {

constexpr qsizetype kSignatureSize = 8;
constexpr qsizetype kChunkOverhead = 12; // length, type, CRC

quint32 crc32(QByteArrayView bytes)
{
    // Holds the CRC step for each byte value, computed once on first use, so the loop below needs
    // one lookup per byte instead of eight shifts.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> values{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            values[n] = c;
        }
        return values;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

quint32 bigEndian32(QByteArrayView bytes, qsizetype at)
{
    quint32 value = 0;
    // The cast stops bytes from 0x80 up being sign-extended; bytes 00 00 00 0D give 13.
    for (qsizetype i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

} // namespace

Status checkPngChunks(QByteArrayView png)
{
    if (!isPngFile(png))
        return Error{QStringLiteral("This is not a PNG file: it lacks the PNG signature.")};
    for (qsizetype at = kSignatureSize; at < png.size();) {
        if (png.size() - at < kChunkOverhead)
            return Error{QStringLiteral("The PNG file is cut short at byte %1.").arg(at)};
        // Widened to 64 bits, so even a length of 0xFFFFFFFF stays positive in the comparison and
        // sums below.
        const qint64 length = bigEndian32(png, at);
        const QByteArrayView type = png.sliced(at + 4, 4);
        // The check above keeps the right side from going negative. With 20 bytes left, a length
        // of 8 fits and 9 is refused.
        if (length > png.size() - at - kChunkOverhead)
            return Error{QStringLiteral("The PNG file is cut short inside its %1 chunk.").arg(QString::fromLatin1(type))};
        // This also guarantees readPng its colour type at byte 25: 8 of signature, 8 of length and
        // type, then the tenth header byte.
        if (at == kSignatureSize && (type != "IHDR" || length != 13))
            return Error{QStringLiteral("The PNG file is damaged: it does not begin with its header.")};
        // The CRC covers the type and data but not the length, and is stored right after the data.
        if (crc32(png.sliced(at + 4, 4 + length)) != bigEndian32(png, at + 8 + length))
            return Error{QStringLiteral("The PNG file is damaged: its %1 chunk fails its checksum.").arg(QString::fromLatin1(type))};
        at += kChunkOverhead + length;
        if (type == "IEND")
            return {};
    }
    return Error{QStringLiteral("The PNG file is cut short: it has no end chunk.")};
}

bool isPngName(const QString& path)
{
    return path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
}

Result<QByteArray> encodeIndexedPng(const IndexedImage& image, QByteArrayView colourTable)
{
    return encodeIndexedPngFile(image, colourTable);
}

Result<QByteArray> encodeIndexedPngWith(const IndexedImage& image, QByteArrayView colourTable, std::optional<quint8> transparentIndex)
{
    PngOptions options;
    options.transparentIndex = transparentIndex;
    return encodeIndexedPngFile(image, colourTable, options);
}

Status writeFrameImage(const QString& target, const IndexedImage& image, const QByteArray& colourTable)
{
    if (!isPngName(target))
        return writeBmpFrameFile(target, image, colourTable);
    Result<QByteArray> png = encodeIndexedPng(image, colourTable);
    if (!png)
        return png.failure();
    return writeFileAtomically(target, png.value(), Durability::Unsynced);
}

Status writeFrameImage(const QString& target, QByteArrayView pixBytes, const FrameLocation& frame, const QByteArray& colourTable)
{
    if (!isPngName(target))
        return writeBmpFrameFile(target, pixBytes, frame, colourTable);
    Result<QByteArray> png = encodeIndexedPngFrame(pixBytes, frame, colourTable);
    if (!png)
        return png.failure();
    return writeFileAtomically(target, png.value(), Durability::Unsynced);
}

} // namespace quill
