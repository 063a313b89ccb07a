#pragma once

#include "core/pix/PixLayout.h"

#include <QByteArray>
#include <QByteArrayView>

namespace quill {

// An 8-bit palettised picture: one byte per pixel, rows top first, no padding.
struct IndexedImage {
    int width = 0;
    int height = 0;
    QByteArray pixels;

    bool isNull() const { return width <= 0 || height <= 0; }
    QByteArrayView row(int y) const { return QByteArrayView(pixels).sliced(qsizetype(y) * width, width); }
    char* rowData(int y) { return pixels.data() + qsizetype(y) * width; }
    unsigned char at(int x, int y) const { return static_cast<unsigned char>(pixels[qsizetype(y) * width + x]); }
};

// The frame's pixel rows as the file holds them. Rows that lie beyond the end
// of a truncated file are 0 bytes.
IndexedImage readFramePixels(QByteArrayView bytes, const FrameLocation& frame);

} // namespace quill
