#pragma once

#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"

#include <QByteArray>
#include <QImageIOHandler>

namespace quill {

// Reads the frames of one PIX file: image n is frame n, 8-bit indexed with
// the colours of viewingPaletteFor (grey when the file is not a named file on
// disk). As for Qt's multi-page formats, read() gives the current image and
// jumpToNextImage() or jumpToImage() moves on.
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
    // Reads and indexes the file on first use; false when it holds no frame.
    bool load() const;

    mutable bool m_loaded = false;
    mutable QByteArray m_bytes;
    mutable FrameIndex m_index;
    mutable Palette m_palette;
    int m_current = 0;
};

} // namespace quill
