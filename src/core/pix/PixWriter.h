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

} // namespace quill
