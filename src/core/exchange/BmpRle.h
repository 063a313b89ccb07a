#pragma once

#include "core/pix/IndexedImage.h"
#include "core/pix/Result.h"

#include <QByteArrayView>

namespace quill {

// Where a BMP's run-length coded pixels lie and what they code. The header's
// checks (picture size, format) are done before these are decoded.
struct RleLayout {
    qint64 pixelOffset = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 8; // 8: RLE8, 4: RLE4
};

// Decodes RLE8 or RLE4 pixel data, rows stored bottom first, into rows top
// first. Pixels no code sets stay 0. A run may reach into the row's padding
// (as far as an uncompressed row would be stored), as some encoders write the
// padding too; those pixels are dropped.
Result<IndexedImage> decodeBmpRle(QByteArrayView bmp, const RleLayout& layout);

} // namespace quill
