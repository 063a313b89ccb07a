#include "images/PictureImport.h"

#include "core/exchange/PictureCodecs.h"
#include "core/exchange/PictureColours.h"
#include "core/pix/PixLayout.h"
#include "images/PngExchange.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstring>

namespace quill {

namespace {

constexpr qsizetype kPngColourTypeAt = 25; // in IHDR, which the chunk check puts first
constexpr char kPngPalette = 3;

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

// A pixel whose alpha is below half is one the picture leaves out.
bool isTransparent(int alpha)
{
    return alpha < 128;
}

// Which pixels use a colour table entry that is transparent.
QByteArray transparentEntries(const IndexedImage& indices, const QList<QRgb>& colours)
{
    QByteArray mask(indices.pixels.size(), '\0');
    for (qsizetype p = 0; p < mask.size(); ++p) {
        const auto k = qsizetype(static_cast<unsigned char>(indices.pixels[p]));
        mask[p] = static_cast<char>(k < colours.size() && isTransparent(qAlpha(colours[k])));
    }
    return mask;
}

// Colours with an alpha channel: the colours of the pixels that are there,
// and which are not. A picture without a transparent pixel has no mask, so
// it is matched exactly as one without alpha.
DecodedPicture fromColourAndAlpha(const QImage& image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int width = rgba.width();
    DecodedPicture decoded;
    decoded.colours = {width, rgba.height(), QByteArray(qsizetype(width) * rgba.height() * 3, '\0')};
    QByteArray mask(qsizetype(width) * rgba.height(), '\0');
    bool anyTransparent = false;
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* in = rgba.constScanLine(y);
        char* out = decoded.colours.rgb.data() + qsizetype(y) * width * 3;
        for (int x = 0; x < width; ++x, in += 4, out += 3) {
            std::memcpy(out, in, 3);
            const bool hole = isTransparent(in[3]);
            mask[qsizetype(y) * width + x] = static_cast<char>(hole);
            anyTransparent = anyTransparent || hole;
        }
    }
    if (anyTransparent)
        decoded.transparent = std::move(mask);
    return decoded;
}

// Qt's 1-bit pictures are converted on the way: the conversion keeps each
// pixel's index, unlike the BMP reader's own handling of 1-bit files, which
// is why BMP files never come this way.
DecodedPicture fromIndexedImage(const QImage& picture)
{
    const QImage image = picture.format() == QImage::Format_Indexed8 ? picture : picture.convertToFormat(QImage::Format_Indexed8);
    DecodedPicture decoded;
    decoded.indices = {image.width(), image.height(), QByteArray(qsizetype(image.width()) * image.height(), '\0')};
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(decoded.indices.rowData(y), image.constScanLine(y), size_t(image.width()));
    const QList<QRgb> colours = image.colorTable();
    decoded.ownTable = QByteArray(4 * colours.size(), '\0');
    bool anyTransparent = false;
    for (qsizetype k = 0; k < colours.size(); ++k) {
        decoded.ownTable[4 * k] = static_cast<char>(qBlue(colours[k]));
        decoded.ownTable[4 * k + 1] = static_cast<char>(qGreen(colours[k]));
        decoded.ownTable[4 * k + 2] = static_cast<char>(qRed(colours[k]));
        anyTransparent = anyTransparent || isTransparent(qAlpha(colours[k]));
    }
    if (anyTransparent)
        decoded.transparent = transparentEntries(decoded.indices, colours);
    return decoded;
}

DecodedPicture fromColourImage(const QImage& image)
{
    if (image.hasAlphaChannel())
        return fromColourAndAlpha(image);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    DecodedPicture decoded;
    decoded.colours = {rgb.width(), rgb.height(), QByteArray(qsizetype(rgb.width()) * rgb.height() * 3, '\0')};
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(decoded.colours.rgb.data() + qsizetype(y) * rgb.width() * 3, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    return decoded;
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

Result<QImage> readThroughQt(QByteArrayView file, const char* format)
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
        return fits.failure();
    QImage image = reader.read();
    if (image.isNull())
        return unreadable(reader, warnings);
    return image;
}

bool isIndexedFormat(QImage::Format format)
{
    return format == QImage::Format_Indexed8 || format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

// Only a PNG with a palette has indices: Qt reads grey ones of 1 to 4 bits as
// indices into a grey ramp, which would take grey levels for the game's colours.
Result<DecodedPicture> readPng(QByteArrayView file)
{
    if (Status whole = checkPngChunks(file); !whole)
        return whole.failure();
    Result<QImage> image = readThroughQt(file, "png");
    if (!image)
        return image.failure();
    const bool palette = file[kPngColourTypeAt] == kPngPalette;
    return palette && isIndexedFormat(image->format()) ? fromIndexedImage(image.value()) : fromColourImage(image.value());
}

// BMP files of colours; those of indices the core reads itself.
Result<DecodedPicture> readColourBmp(QByteArrayView file)
{
    if (bmpPixelsCutShort(file))
        return Error{QStringLiteral("The BMP file is cut short: it ends before its last row of pixels.")};
    Result<QImage> image = readThroughQt(file, "bmp");
    if (!image)
        return image.failure();
    return fromColourImage(image.value());
}

} // namespace

Result<DecodedPicture> decodePicture(QByteArrayView file)
{
    if (std::optional<Result<DecodedPicture>> own = decodeOwnPicture(file))
        return std::move(*own);
    return isPngFile(file) ? readPng(file) : readColourBmp(file);
}

ImportPlan planPictureImport(QByteArrayView file, QSize frame, const std::optional<Palette>& game, ImportChoice choice)
{
    const Result<DecodedPicture> picture = decodePicture(file);
    if (!picture)
        return refusedPicture(picture.error());
    return planImport(picture.value(), frame, game, choice);
}

} // namespace quill
