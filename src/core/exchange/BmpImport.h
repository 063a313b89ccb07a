#pragma once

#include "core/pix/IndexedImage.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace quill {

// Reads a BMP file of palette indices (1, 2, 4 or 8 bits per pixel;
// uncompressed, RLE8 or RLE4; any standard header version; bottom-up or
// top-down) into one index per pixel, rows top first. The values are the
// file's own indices, whatever colours its colour table gives them: a 1-bit
// picture whose first colour is the darker keeps its 0s and 1s.
//
// A file of exactly offset + width x height bytes whose width is not a
// multiple of 4 comes from this program's earlier versions, which wrote rows
// without fill bytes; it is read with unpadded rows.
Result<IndexedImage> decodeIndexedBmp(QByteArrayView bmp);

// The same from a file read whole, whose buffer becomes the pixels when the
// picture is uncompressed 8-bit: a large picture is then held once, not
// twice. `bmp` is left empty or as it was.
Result<IndexedImage> decodeIndexedBmp(QByteArray&& bmp);

// Where the rows of an uncompressed 8-bit BMP lie in its file.
struct StoredRows {
    int width = 0;
    int height = 0;
    qint64 pixelOffset = 0;
    qint64 stride = 0; // from one stored row to the next
    bool topDown = false;

    // Where the row `y` (0 is the top) starts in the file.
    qint64 rowOffset(int y) const { return pixelOffset + stride * (topDown ? y : height - 1 - y); }
};
// The rows of a file of `fileSize` bytes that starts with `head` (its headers
// and colour table at least), as decodeIndexedBmp would read them; nothing
// for a picture of another kind, or one it would refuse.
std::optional<StoredRows> storedIndexedRows(QByteArrayView head, qint64 fileSize);

} // namespace quill
