#pragma once

#include "core/pix/IndexedImage.h"
#include "core/pix/Result.h"

#include <QByteArrayView>

namespace quill {

// Reads an 8-bit BMP file (uncompressed or RLE8, any standard header version,
// bottom-up or top-down) into rows top first. The pixel values are taken as
// palette indices unchanged: the game's palette gives them their colours, not
// the file's own colour table, which is ignored.
//
// A file of exactly offset + width x height bytes whose width is not a
// multiple of 4 comes from this program's earlier versions, which wrote rows
// without fill bytes; it is read with unpadded rows.
Result<IndexedImage> decodeIndexedBmp(QByteArrayView bmp);

// As decodeIndexedBmp, and refuses a picture whose size is not the frame's:
// taking a different number of bytes would skew the frame in the game.
Result<IndexedImage> decodeBmpForFrame(QByteArrayView bmp, int width, int height);

} // namespace quill
