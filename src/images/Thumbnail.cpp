#include "images/Thumbnail.h"

#include "core/pix/PixDocument.h"
#include "core/pix/PixLayout.h"
#include "core/pix/SystemFiles.h"
#include "core/pix/TrustedOpen.h"
#include "images/ImageConvert.h"
#include "images/ViewColours.h"

#include <QFile>
#include <QImageWriter>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace quill {

namespace {

// The largest size that fits `width` x `height` into `size` x `size` with
// the aspect kept; never below one pixel, so a 320 x 1 strip stays a line.
QSize fittedSize(int width, int height, int size)
{
    const double scale = std::min(double(size) / width, double(size) / height);
    return {std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale)))};
}

// The file's bytes as far as the end of its first frame's pixels, read from
// the descriptor in two reads (the frame's fields and name, then all up to
// the pixels' end), looked at through a document, which finds the frame
// again in what the second read saw. Only frame 0 is asked of it.
Result<PixDocumentPtr> readFirstFrame(const QString& path)
{
    qint64 fileSize = 0;
    Result<FileHandle> file = openTrustedForReading(path, &fileSize);
    if (!file)
        return file.failure();
    Result<QByteArray> head = readAt(file.value(), path, 0, kFirstFrameOffset + kFrameHeadBytes);
    if (!head)
        return head.failure();
    // How far to read: the frame's own fields say it.
    Result<FrameLocation> frame = firstFrame(head.value());
    if (!frame)
        return frame.failure().reworded(QStringLiteral("%1: %2").arg(path, frame.error()));
    if (frame->rowLength < 1 || frame->height < 1)
        return Error{QStringLiteral("%1: the first frame is %2 x %3 pixels, nothing to show.")
                         .arg(path).arg(frame->rowLength).arg(frame->height)};
    const qint64 needed = frame->pixelCount();
    const auto shortBy = [&](qint64 held) {
        return Error{QStringLiteral("%1: the file ends inside its first frame, which needs %2 bytes of pixels; %3 are there.")
                         .arg(path).arg(needed).arg(std::max<qint64>(held, 0))};
    };
    // Told by the size first, so a short file costs no buffer for what it lacks.
    if (fileSize - frame->pixelOffset < needed)
        return shortBy(fileSize - frame->pixelOffset);
    QByteArray bytes = std::move(head).value();
    const qint64 end = frame->pixelOffset + needed;
    if (end <= bytes.size()) {
        bytes.truncate(qsizetype(end));
    } else {
        // Read again from the start, the few head bytes with the pixels, into
        // the one buffer the document keeps: a large frame is held once.
        Result<QByteArray> whole = readAt(file.value(), path, 0, end);
        if (!whole)
            return whole.failure();
        bytes = std::move(whole).value();
    }
    PixDocumentPtr document = PixDocument::readBytes(path, std::move(bytes));
    if (document->frameCount() < 1)
        return Error::damaged(QStringLiteral("%1: %2").arg(path, document->index().error));
    if (document->framePixels(0).size() < needed) // cut short since it was opened
        return shortBy(document->bytes().size() - frame->pixelOffset);
    return document;
}

// Where the source columns (or rows) of each thumbnail pixel begin: n + 1
// edges, the last one `from`; every span holds at least one, as `to` <= `from`.
std::vector<int> spanEdges(int from, int to)
{
    std::vector<int> edges(size_t(to) + 1);
    for (int k = 0; k <= to; ++k)
        edges[size_t(k)] = int(qint64(k) * from / to);
    return edges;
}

// The frame scaled down to `to`, each pixel the average colour of the frame
// pixels it covers. Done here rather than by QImage::scaled, which hands
// large pictures to Qt's thread pool and waits for threads that may never start.
QImage averagedDown(QByteArrayView framePixels, QSize from, const QList<QRgb>& colours, QSize to)
{
    QImage scaled(to, QImage::Format_RGB32);
    if (scaled.isNull())
        return {};
    const std::vector<int> columns = spanEdges(from.width(), to.width());
    const std::vector<int> rows = spanEdges(from.height(), to.height());
    std::vector<quint64> sums(size_t(to.width()) * 3);
    const auto* pixels = reinterpret_cast<const uchar*>(framePixels.data());
    for (int y = 0; y < to.height(); ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int sy = rows[size_t(y)]; sy < rows[size_t(y) + 1]; ++sy) {
            const uchar* row = pixels + qsizetype(sy) * from.width();
            for (int x = 0; x < to.width(); ++x) {
                quint64* sum = &sums[size_t(x) * 3];
                for (int sx = columns[size_t(x)]; sx < columns[size_t(x) + 1]; ++sx) {
                    const QRgb colour = colours[row[sx]];
                    sum[0] += quint64(qRed(colour));
                    sum[1] += quint64(qGreen(colour));
                    sum[2] += quint64(qBlue(colour));
                }
            }
        }
        auto* out = reinterpret_cast<QRgb*>(scaled.scanLine(y));
        const quint64 height = quint64(rows[size_t(y) + 1] - rows[size_t(y)]);
        for (int x = 0; x < to.width(); ++x) {
            const quint64 area = height * quint64(columns[size_t(x) + 1] - columns[size_t(x)]);
            const quint64* sum = &sums[size_t(x) * 3];
            out[x] = qRgb(int((sum[0] + area / 2) / area), int((sum[1] + area / 2) / area), int((sum[2] + area / 2) / area));
        }
    }
    return scaled;
}

Status encodePngInto(const QImage& picture, int fd, const QString& name)
{
    QFile device;
    if (!device.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return Error{QStringLiteral("Cannot write %1: %2").arg(name, device.errorString())};
    QImageWriter writer(&device, "png");
    const bool written = writer.write(picture);
    if (device.error() != QFileDevice::NoError)
        return Error{QStringLiteral("Cannot write %1: %2").arg(name, device.errorString())};
    if (!written)
        return Error{QStringLiteral("Cannot encode the thumbnail: %1").arg(writer.errorString())};
    return {};
}

} // namespace

Result<QImage> renderThumbnail(const QString& pixPath, int size)
{
    if (size < 1)
        return Error{QStringLiteral("A thumbnail size is a whole number of pixels from 1; %1 is not.").arg(size)};
    Result<PixDocumentPtr> document = readFirstFrame(pixPath);
    if (!document)
        return document.failure();
    const FrameLocation& frame = document.value()->location(0);
    const QSize from(frame.rowLength, frame.height);
    const QList<QRgb> colours = toColourList(viewingPaletteFor(pixPath));
    if (from.width() <= size && from.height() <= size) {
        // Over the bytes as read: the picture is the one copy of the frame.
        return pictureOver(document.value()->framePixels(0), from.width(), from.height(), colours, document.value());
    }
    const QImage scaled = averagedDown(document.value()->framePixels(0), from, colours, fittedSize(from.width(), from.height(), size));
    if (scaled.isNull())
        return Error{QStringLiteral("%1: no memory for a %2 x %3 thumbnail.").arg(pixPath).arg(size).arg(size)};
    return scaled;
}

Status writeThumbnail(const QString& pixPath, const QString& outPng, int size)
{
    Result<QImage> thumbnail = renderThumbnail(pixPath, size);
    if (!thumbnail)
        return thumbnail.failure();
    if (outPng == QLatin1String("-"))
        return encodePngInto(thumbnail.value(), STDOUT_FILENO, QStringLiteral("standard output"));
    Result<FileHandle> out = openTrustedForWriting(outPng);
    if (!out)
        return out.failure();
    return encodePngInto(thumbnail.value(), out->fd(), outPng);
}

} // namespace quill
