#include "PixImageHandler.h"

#include "core/pix/PixSignature.h"
#include "core/pix/SystemFiles.h"
#include "images/ImageConvert.h"
#include "images/ViewColours.h"

#include <QFile>
#include <QImage>
#include <QSize>
#include <QVariant>

#include <algorithm>
#include <cstring>

namespace quill {

namespace {

// A device whose bytes can be asked for by place and end where its size
// says: not a pipe, a socket or a character device (all sequential to Qt), nor
// a block device, whose size is a disc's.
bool readableInPlace(QIODevice* device)
{
    if (!device || device->isSequential())
        return false;
    const auto* file = qobject_cast<const QFileDevice*>(device);
    return !file || file->handle() < 0 || isRegularFile(file->handle());
}

// Whether the device's next bytes hold a first frame the frame index finds,
// without reading them: enough for its header and the longest name the index scans.
bool firstFrameAhead(QIODevice* device)
{
    return readableInPlace(device) && firstFrame(device->peek(kFirstFrameOffset + kFrameHeadBytes)).ok();
}

// Past the end is nothing, asked for without a seek there (a buffer warns of one).
QByteArray readSpan(QIODevice* device, qint64 at, qint64 length)
{
    if (at >= device->size() || !device->seek(at))
        return {};
    return device->read(length);
}

// The rows as the file holds them, `width` bytes apart, spread to the
// picture's own row stride; from the last row up, so none is overwritten
// before it is moved.
void spreadRows(uchar* bits, int width, int height, qsizetype stride)
{
    if (stride == width)
        return;
    for (int y = height - 1; y > 0; --y)
        std::memmove(bits + qsizetype(y) * stride, bits + qsizetype(y) * width, size_t(width));
}

} // namespace

bool PixImageHandler::canRead(QIODevice* device)
{
    return readableInPlace(device) && startsWithPixHeader(device->peek(sizeof kPixFileHeader)) && firstFrameAhead(device);
}

bool PixImageHandler::canRead() const
{
    if (m_loaded)
        return nextImage() < m_index.frames.size();
    return firstFrameAhead(device());
}

bool PixImageHandler::load() const
{
    if (!m_loaded) {
        m_loaded = true;
        QIODevice* source = device();
        // Read as Quillmark reads every file it is given as PIX: by the frame
        // layout alone, whatever the first 16 bytes hold.
        if (readableInPlace(source)) {
            m_start = source->pos();
            m_index = indexFramesRead([this, source](qint64 offset, qint64 length) { return readSpan(source, m_start + offset, length); });
        }
        const auto* file = qobject_cast<const QFile*>(source);
        m_colours = toColourList(file && !file->fileName().isEmpty() ? viewingPaletteFor(file->fileName()) : greyRamp());
    }
    return !m_index.frames.isEmpty();
}

// The picture's own buffer is the one copy: the pixels are read into it, and
// rows past the end of a truncated file are 0, as Quillmark shows them.
bool PixImageHandler::readFrame(const FrameLocation& frame, QImage* image) const
{
    QImage picture;
    if (!QImageIOHandler::allocateImage(QSize(frame.rowLength, frame.height), QImage::Format_Indexed8, &picture))
        return false;
    picture.setColorTable(m_colours);
    uchar* bits = picture.bits();
    const qint64 count = frame.pixelCount();
    const qint64 at = m_start + frame.pixelOffset;
    qint64 got = at < device()->size() && device()->seek(at) ? device()->read(reinterpret_cast<char*>(bits), count) : 0;
    got = std::max<qint64>(got, 0);
    std::memset(bits + got, 0, size_t(count - got));
    spreadRows(bits, frame.rowLength, frame.height, picture.bytesPerLine());
    *image = std::move(picture);
    return true;
}

// A frame that gives no picture (one without pixels) is passed all the same,
// or a loop that reads while canRead() would never end.
bool PixImageHandler::read(QImage* image)
{
    const int next = nextImage();
    if (!load() || next >= m_index.frames.size())
        return false;
    m_current = next;
    m_currentRead = true;
    return readFrame(m_index.frames[next], image);
}

int PixImageHandler::imageCount() const
{
    return load() ? int(m_index.frames.size()) : 0;
}

int PixImageHandler::currentImageNumber() const
{
    return m_current;
}

bool PixImageHandler::jumpToImage(int imageNumber)
{
    if (imageNumber < 0 || imageNumber >= imageCount())
        return false;
    m_current = imageNumber;
    m_currentRead = false;
    return true;
}

bool PixImageHandler::jumpToNextImage()
{
    return jumpToImage(m_current + 1);
}

bool PixImageHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ImageFormat;
}

// Of the image the next read() gives, or of the last one once all are read.
QVariant PixImageHandler::option(ImageOption option) const
{
    if (!supportsOption(option) || !load())
        return {};
    if (option == ImageFormat)
        return QImage::Format_Indexed8;
    const FrameLocation& frame = m_index.frames[std::min<qsizetype>(nextImage(), m_index.frames.size() - 1)];
    return QSize(frame.rowLength, frame.height);
}

} // namespace quill
