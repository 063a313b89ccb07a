#include "PixImageHandler.h"

#include "core/pix/FileIo.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/PixSignature.h"
#include "images/ImageConvert.h"
#include "images/ViewColours.h"

#include <QFile>
#include <QImage>
#include <QSize>
#include <QVariant>

namespace quill {

namespace {

// The whole file, or nothing when it is larger than any PIX file the program
// reads: a viewer pointed at a disc image must not try to hold it in memory.
QByteArray readBounded(QIODevice* device)
{
    if (!device->isSequential()) {
        const qint64 remaining = device->size() - device->pos();
        if (remaining <= 0 || remaining > kMaxWholeFileBytes)
            return {};
        return device->read(remaining);
    }
    QByteArray bytes = device->read(kMaxWholeFileBytes + 1);
    return bytes.size() > kMaxWholeFileBytes ? QByteArray() : bytes;
}

// Whether the device's next bytes hold a first frame the frame index finds,
// without reading them: enough for its header and the longest name the index scans.
bool firstFrameAhead(QIODevice* device)
{
    return firstFrame(device->peek(kFirstFrameOffset + 10 + kMaxNameScan)).ok();
}

} // namespace

bool PixImageHandler::canRead(QIODevice* device)
{
    return device && startsWithPixHeader(device->peek(sizeof kPixFileHeader)) && firstFrameAhead(device);
}

bool PixImageHandler::canRead() const
{
    if (m_loaded)
        return m_current < m_index.frames.size();
    return device() && firstFrameAhead(device());
}

bool PixImageHandler::load() const
{
    if (!m_loaded) {
        m_loaded = true;
        QIODevice* source = device();
        // Read as Quillmark reads every file it is given as PIX: by the frame
        // layout alone, whatever the first 16 bytes hold.
        if (source) {
            m_bytes = readBounded(source);
            m_index = indexFrames(m_bytes);
        }
        const auto* file = qobject_cast<const QFile*>(source);
        m_palette = file && !file->fileName().isEmpty() ? viewingPaletteFor(file->fileName()) : greyRamp();
    }
    return !m_index.frames.isEmpty();
}

bool PixImageHandler::read(QImage* image)
{
    if (!load() || m_current >= m_index.frames.size())
        return false;
    const QImage picture = toQImage(readFramePixels(m_bytes, m_index.frames[m_current]), m_palette);
    if (picture.isNull())
        return false;
    *image = picture;
    return true;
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

QVariant PixImageHandler::option(ImageOption option) const
{
    if (!supportsOption(option) || !load() || m_current >= m_index.frames.size())
        return {};
    if (option == ImageFormat)
        return QImage::Format_Indexed8;
    const FrameLocation& frame = m_index.frames[m_current];
    return QSize(frame.rowLength, frame.height);
}

} // namespace quill
