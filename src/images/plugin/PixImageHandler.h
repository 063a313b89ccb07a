#pragma once

#include "core/pix/PixLayout.h"

#include <QImageIOHandler>
#include <QList>
#include <QRgb>

namespace quill {

// Reads the frames of one PIX file: image n is frame n, 8-bit indexed with
// the colours of viewingPaletteFor (grey when the file is not a named file on
// disk). As for Qt's animated formats, read() gives the current image and
// moves on, so canRead() turns false once the last one has been read;
// jumpToImage() and jumpToNextImage() choose the image the next read() gives.
// currentImageNumber() is the image read last, or the one chosen since.
//
// Only a device that can seek and is no device of the system (a file, a
// buffer) is read, and of it only each frame's fields and name and the pixels
// of the frames read, straight into the picture: a sequential device, or a
// link to /dev/zero, would otherwise be read without end.
class PixImageHandler : public QImageIOHandler {
public:
    bool canRead() const override;
    bool read(QImage* image) override;

    int imageCount() const override;
    int currentImageNumber() const override;
    bool jumpToImage(int imageNumber) override;
    bool jumpToNextImage() override;

    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;

    // Whether the device's next bytes are a PIX file by content: its 16-byte
    // header and a first frame after it. Reads nothing. Qt asks this of files
    // whose names do not say what they are.
    static bool canRead(QIODevice* device);

private:
    // Indexes the file on first use; false when it holds no frame to read.
    bool load() const;
    // The image the next read() gives.
    int nextImage() const { return m_currentRead ? m_current + 1 : m_current; }
    bool readFrame(const FrameLocation& frame, QImage* image) const;

    mutable bool m_loaded = false;
    mutable qint64 m_start = 0; // where the file begins on the device
    mutable FrameIndex m_index;
    mutable QList<QRgb> m_colours;
    int m_current = 0;
    bool m_currentRead = false;
};

} // namespace quill
