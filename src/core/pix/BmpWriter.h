#pragma once

#include "core/pix/IndexedImage.h"

#include <QByteArray>
#include <QByteArrayView>

namespace quill {

inline constexpr int kBmpPixelDataOffset = 1078;

// Row size in a BMP file: rows are padded with 0 bytes to a multiple of 4, so
// every other BMP reader shows odd-width frames straight.
inline qint64 bmpRowStride(int width)
{
    return (qint64(width) + 3) / 4 * 4;
}

// An 8-bit BMP: 54-byte header, the 1024-byte colour table, rows bottom-up.
// Image size, resolutions and colour counts are left 0 as the game's tools do.
QByteArray encodeBmp(const IndexedImage& image, QByteArrayView colourTable);

} // namespace quill
