#include "images/Thumbnail.h"

#include "core/pix/FileIo.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/PixLayout.h"
#include "images/ImageConvert.h"
#include "images/ViewColours.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace quill {

namespace {

// The largest size that fits `width` x `height` into `size` x `size` with
// the aspect kept; never below one pixel, so a 320 x 1 strip stays a line.
QSize fittedSize(int width, int height, int size)
{
    const double scale = std::min(double(size) / width, double(size) / height);
    return {std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale)))};
}

} // namespace

Result<QImage> renderThumbnail(const QString& pixPath, int size)
{
    if (size < 1)
        return Error{QStringLiteral("A thumbnail size is a whole number of pixels from 1; %1 is not.").arg(size)};
    Result<FileBytes> bytes = FileBytes::open(pixPath);
    if (!bytes)
        return Error{bytes.error()};
    Result<FrameLocation> frame = firstFrame(bytes->view());
    if (!frame)
        return Error{QStringLiteral("%1: %2").arg(pixPath, frame.error())};
    if (frame->rowLength < 1 || frame->height < 1)
        return Error{QStringLiteral("%1: the first frame is %2 x %3 pixels, nothing to show.")
                         .arg(pixPath).arg(frame->rowLength).arg(frame->height)};

    const QImage picture = toQImage(readFramePixels(bytes->view(), frame.value()), viewingPaletteFor(pixPath));
    if (picture.width() <= size && picture.height() <= size)
        return picture;
    return picture.convertToFormat(QImage::Format_RGB32)
        .scaled(fittedSize(picture.width(), picture.height(), size), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

Status writeThumbnail(const QString& pixPath, const QString& outPng, int size)
{
    Result<QImage> thumbnail = renderThumbnail(pixPath, size);
    if (!thumbnail)
        return Error{thumbnail.error()};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(thumbnail.value()))
        return Error{QStringLiteral("Cannot encode the thumbnail: %1").arg(writer.errorString())};
    // The file manager makes the thumbnail again when it is lost, so no wait for the disk.
    return writeFileAtomically(outPng, png, Durability::Unsynced);
}

} // namespace quill
