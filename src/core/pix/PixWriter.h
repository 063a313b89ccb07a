#pragma once

#include "core/pix/IndexedImage.h"

#include <QByteArray>
#include <QList>

namespace quill {

struct PixFrame {
    QByteArray name;
    IndexedImage image;
};

// Builds a PIX file from frames, field by field as the game lays them out:
// the 16-byte file header, then per frame a pixel-map header block, a pixel
// block and an end block. Used for the sample game and for test fixtures.
QByteArray encodePix(const QList<PixFrame>& frames);

// One frame of encodePix's layout is its head, its pixels and its tail: for
// a writer that sends the pixels from where they are rather than copy them.
void appendFrameHead(QByteArray& out, const PixFrame& frame);
// The same for a frame of `name` and `width` x `height` pixels, wherever they are.
void appendFrameHead(QByteArray& out, const QByteArray& name, int width, int height);
void appendFrameTail(QByteArray& out);

} // namespace quill
