#include "images/PictureImport.h"

#include "core/exchange/BmpImport.h"
#include "core/exchange/PictureColours.h"
#include "core/exchange/PixRewrite.h"
#include "images/PngExchange.h"
#include "core/exchange/RewriteSteps.h"
#include "core/pix/PixLayout.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstring>

namespace quill {

namespace {

// A picture as the file gives it, before anyone asks how it fits the palette.
struct RawPicture {
    bool indexed = false;
    IndexedImage indices; // indexed only
    QByteArray ownTable;  // indexed only: 4-byte entries blue, green, red, 0
    RgbImage rgb;         // not indexed only
};

bool isPng(QByteArrayView file)
{
    return file.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8));
}

bool isBmp(QByteArrayView file)
{
    return file.startsWith("BM");
}

Status checkPictureSize(QSize size)
{
    if (size.width() > kMaxDimension || size.height() > kMaxDimension)
        return Error{QStringLiteral("The picture is %1 x %2 pixels; a frame is at most %3 pixels on each side.")
                         .arg(size.width()).arg(size.height()).arg(kMaxDimension)};
    if (qint64(size.width()) * size.height() > kMaxFramePixels)
        return Error{QStringLiteral("The picture is %1 x %2 pixels; a frame holds at most %3 pixels.")
                         .arg(size.width()).arg(size.height()).arg(kMaxFramePixels)};
    return {};
}

RawPicture fromIndexedImage(const QImage& image)
{
    RawPicture raw;
    raw.indexed = true;
    raw.indices = {image.width(), image.height(), QByteArray(qsizetype(image.width()) * image.height(), '\0')};
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(raw.indices.rowData(y), image.constScanLine(y), size_t(image.width()));
    const QList<QRgb> colours = image.colorTable();
    raw.ownTable = QByteArray(4 * colours.size(), '\0');
    for (qsizetype k = 0; k < colours.size(); ++k) {
        raw.ownTable[4 * k] = static_cast<char>(qBlue(colours[k]));
        raw.ownTable[4 * k + 1] = static_cast<char>(qGreen(colours[k]));
        raw.ownTable[4 * k + 2] = static_cast<char>(qRed(colours[k]));
    }
    return raw;
}

RawPicture fromColourImage(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    RawPicture raw;
    raw.rgb = {rgb.width(), rgb.height(), QByteArray(qsizetype(rgb.width()) * rgb.height() * 3, '\0')};
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(raw.rgb.rgb.data() + qsizetype(y) * rgb.width() * 3, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    return raw;
}

// Qt's image readers tell the details of a damaged file as warnings on the
// console. While a picture is read they are collected here instead, so a
// failure is one message (and a failing command prints one line).
class WarningCapture {
public:
    WarningCapture() : m_previous(qInstallMessageHandler(&WarningCapture::collect)) { s_active = this; }
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;
    ~WarningCapture()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }

    QString text() const { return m_messages.join(QStringLiteral("; ")); }

private:
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            if (s_active->m_previous)
                s_active->m_previous(type, context, message);
            return;
        }
        s_active->m_messages.append(message);
    }

    static inline WarningCapture* s_active = nullptr;
    QtMessageHandler m_previous;
    QStringList m_messages;
};

Error unreadable(const QImageReader& reader, const WarningCapture& warnings)
{
    QString details = warnings.text();
    // Qt's words for a reader that gave no reason are "Unknown error".
    if (details.isEmpty())
        details = reader.error() == QImageReader::UnknownError ? QStringLiteral("it is damaged, or a kind of picture this program cannot read.")
                                                               : reader.errorString();
    return Error{QStringLiteral("Cannot read the picture: %1").arg(details)};
}

Result<RawPicture> readThroughQt(QByteArrayView file, const char* format)
{
    const WarningCapture warnings;
    QByteArray bytes = file.toByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (!size.isValid())
        return unreadable(reader, warnings);
    if (Status fits = checkPictureSize(size); !fits)
        return Error{fits.error()};
    QImage image = reader.read();
    if (image.isNull())
        return unreadable(reader, warnings);
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(QImage::Format_Indexed8);
    return image.format() == QImage::Format_Indexed8 ? fromIndexedImage(image) : fromColourImage(image);
}

Result<RawPicture> readPicture(QByteArrayView file)
{
    if (isPng(file)) {
        if (Status whole = checkPngChunks(file); !whole)
            return Error{whole.error()};
        return readThroughQt(file, "png");
    }
    if (!isBmp(file))
        return Error{QStringLiteral("This is neither a BMP nor a PNG picture.")};
    // 8-bit files go through the BMP import's own reader, which also takes
    // this program's old exports with unpadded rows.
    if (bmpBitsPerPixel(file).value_or(8) != 8) {
        if (bmpPixelsCutShort(file))
            return Error{QStringLiteral("The BMP file is cut short: it ends before its last row of pixels.")};
        return readThroughQt(file, "bmp");
    }
    Result<IndexedImage> indices = decodeIndexedBmp(file);
    if (!indices)
        return Error{indices.error()};
    RawPicture raw;
    raw.indexed = true;
    raw.indices = std::move(indices).value();
    raw.ownTable = bmpColourTable(file);
    return raw;
}

} // namespace

Result<DecodedPicture> decodePicture(QByteArrayView file, QByteArrayView gameTable)
{
    Result<RawPicture> raw = readPicture(file);
    if (!raw)
        return Error{raw.error()};
    DecodedPicture picture;
    if (!raw->indexed) {
        picture.look = std::move(raw->rgb);
        return picture;
    }
    picture.kind = coloursAgree(raw->indices, raw->ownTable, gameTable) ? PictureKind::GamePalette : PictureKind::OwnPalette;
    picture.look = colouredBy(raw->indices, raw->ownTable);
    picture.indices = std::move(raw->indices);
    return picture;
}

Result<IndexedImage> decodeIndexedPicture(QByteArrayView file)
{
    Result<RawPicture> raw = readPicture(file);
    if (!raw)
        return Error{raw.error()};
    if (!raw->indexed)
        return Error{QStringLiteral("The picture has no palette (it is true-colour or grey-scale): its colours must be matched "
                                    "to the game's palette first.")};
    return std::move(raw->indices);
}

Status importPictureIntoFrame(const QString& pixPath, int frameNumber, const QString& picturePath, FileOps& ops)
{
    const auto decode = [](QByteArrayView file, int width, int height) -> Result<IndexedImage> {
        Result<IndexedImage> image = decodeIndexedPicture(file);
        if (image && (image->width != width || image->height != height))
            return Error{QStringLiteral("The picture is %1 x %2 but the frame is %3 x %4.")
                             .arg(image->width).arg(image->height).arg(width).arg(height)};
        return image;
    };
    return importIntoFrame(pixPath, frameNumber, picturePath, decode, ops);
}

} // namespace quill
