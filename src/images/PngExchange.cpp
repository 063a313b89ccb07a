#include "images/PngExchange.h"

#include "core/exchange/PictureCodecs.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/FileIo.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <array>
#include <cstring>

namespace quill {

namespace {

constexpr qsizetype kSignatureSize = 8;
constexpr qsizetype kChunkOverhead = 12; // length, type, CRC
constexpr int kBitDepthAt = 8;            // inside IHDR's data
constexpr int kColourTypeAt = 9;
constexpr char kGreyScale = 0;
constexpr char kIndexed = 3;
constexpr int kEntries = 256;

quint32 crc32(QByteArrayView bytes)
{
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
    for (qsizetype i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void putBigEndian32(char* out, quint32 value)
{
    for (int i = 3; i >= 0; --i, value >>= 8)
        out[i] = static_cast<char>(value & 0xFF);
}

QByteArray makeChunk(const char* type, QByteArrayView data)
{
    QByteArray chunk(kChunkOverhead + data.size(), '\0');
    putBigEndian32(chunk.data(), quint32(data.size()));
    std::memcpy(chunk.data() + 4, type, 4);
    if (!data.isEmpty())
        std::memcpy(chunk.data() + 8, data.data(), size_t(data.size()));
    putBigEndian32(chunk.data() + 8 + data.size(), crc32(QByteArrayView(chunk).sliced(4, 4 + data.size())));
    return chunk;
}

QByteArray paletteChunkData(QByteArrayView colourTable)
{
    QByteArray plte(3 * kEntries, '\0');
    for (int k = 0; k < kEntries; ++k) {
        for (int c = 0; c < 3; ++c) {
            const qsizetype at = 4 * k + (2 - c); // the table is blue, green, red
            if (at < colourTable.size())
                plte[3 * k + c] = colourTable[at];
        }
    }
    return plte;
}

QImage indexedImage(const IndexedImage& image, QByteArrayView colourTable)
{
    QImage picture(image.width, image.height, QImage::Format_Indexed8);
    if (picture.isNull())
        return picture;
    const QByteArray plte = paletteChunkData(colourTable);
    QList<QRgb> colours(kEntries);
    for (int k = 0; k < kEntries; ++k) {
        auto component = [&](int c) { return int(static_cast<unsigned char>(plte[3 * k + c])); };
        colours[k] = qRgb(component(0), component(1), component(2));
    }
    picture.setColorTable(colours);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(picture.scanLine(y), image.row(y).data(), size_t(image.width));
    return picture;
}

// Qt writes an indexed picture whose colours are the grey ramp 0 to 255 as a
// grey-scale PNG, whose pixel bytes are the same. Turned back into an indexed
// one (colour type 3, PLTE before the first IDAT) it keeps the promise that
// every exported PNG carries the palette.
Result<QByteArray> restorePalette(const QByteArray& png, QByteArrayView colourTable)
{
    const auto damaged = Error{QStringLiteral("The PNG encoder wrote an unexpected file.")};
    const qsizetype ihdrData = kSignatureSize + 8;
    if (png.size() < ihdrData + 13 + 4 || QByteArrayView(png).sliced(kSignatureSize + 4, 4) != "IHDR")
        return damaged;
    const char colourType = png[ihdrData + kColourTypeAt];
    if (colourType == kIndexed)
        return png;
    if (colourType != kGreyScale || png[ihdrData + kBitDepthAt] != 8)
        return damaged;

    QByteArray result = png;
    result[ihdrData + kColourTypeAt] = kIndexed;
    putBigEndian32(result.data() + ihdrData + 13, crc32(QByteArrayView(result).sliced(kSignatureSize + 4, 4 + 13)));
    for (qsizetype at = kSignatureSize; at + kChunkOverhead <= result.size();) {
        const qint64 length = bigEndian32(result, at);
        if (QByteArrayView(result).sliced(at + 4, 4) == "IDAT") {
            result.insert(at, makeChunk("PLTE", paletteChunkData(colourTable)));
            return result;
        }
        at += kChunkOverhead + length;
    }
    return damaged;
}

// tRNS belongs after PLTE and before the first IDAT; right after PLTE is both.
Result<QByteArray> withTransparentEntry(QByteArray png, quint8 index)
{
    QByteArray alphas(qsizetype(index) + 1, '\xff');
    alphas[index] = '\0';
    for (qsizetype at = kSignatureSize; at + kChunkOverhead <= png.size();) {
        const qint64 length = bigEndian32(png, at);
        if (length > png.size() - at - kChunkOverhead)
            break;
        at += kChunkOverhead + length;
        if (QByteArrayView(png).sliced(at - length - 8, 4) == "PLTE") {
            png.insert(at, makeChunk("tRNS", alphas));
            return png;
        }
    }
    return Error{QStringLiteral("The PNG encoder wrote no palette to mark a transparent entry in.")};
}

} // namespace

Status checkPngChunks(QByteArrayView png)
{
    if (!isPngFile(png))
        return Error{QStringLiteral("This is not a PNG file: it lacks the PNG signature.")};
    for (qsizetype at = kSignatureSize; at < png.size();) {
        if (png.size() - at < kChunkOverhead)
            return Error{QStringLiteral("The PNG file is cut short at byte %1.").arg(at)};
        const qint64 length = bigEndian32(png, at);
        const QByteArrayView type = png.sliced(at + 4, 4);
        if (length > png.size() - at - kChunkOverhead)
            return Error{QStringLiteral("The PNG file is cut short inside its %1 chunk.").arg(QString::fromLatin1(type))};
        if (at == kSignatureSize && (type != "IHDR" || length != 13))
            return Error{QStringLiteral("The PNG file is damaged: it does not begin with its header.")};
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
    if (image.isNull())
        return Error{QStringLiteral("A frame of %1 x %2 pixels cannot be a PNG picture.").arg(image.width).arg(image.height)};
    if (image.pixels.size() != qsizetype(image.width) * image.height)
        return Error{QStringLiteral("The frame's pixels do not fill %1 x %2.").arg(image.width).arg(image.height)};
    const QImage picture = indexedImage(image, colourTable);
    if (picture.isNull())
        return Error{QStringLiteral("Not enough memory for a picture of %1 x %2 pixels.").arg(image.width).arg(image.height)};

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture))
        return Error{QStringLiteral("Cannot encode the PNG picture: %1").arg(writer.errorString())};
    buffer.close();
    return restorePalette(png, colourTable);
}

Result<QByteArray> encodeIndexedPngWith(const IndexedImage& image, QByteArrayView colourTable, std::optional<quint8> transparentIndex)
{
    Result<QByteArray> png = encodeIndexedPng(image, colourTable);
    if (!png || !transparentIndex)
        return png;
    return withTransparentEntry(std::move(png).value(), *transparentIndex);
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
    return writeFrameImage(target, readFramePixels(pixBytes, frame), colourTable);
}

} // namespace quill
