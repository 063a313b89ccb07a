#pragma once

#include "core/exchange/ColourMatch.h"
#include "core/pix/IndexedImage.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace quill {

// Bits per pixel of a BMP file; nothing when the header is not there to say.
std::optional<int> bmpBitsPerPixel(QByteArrayView bmp);

// Whether an uncompressed BMP file ends before the last of its pixel rows
// (Qt's reader would make up the missing rows rather than refuse the file).
bool bmpPixelsCutShort(QByteArrayView bmp);

// The colour table of an 8-bit BMP file as 4-byte entries (blue, green, red,
// 0): as many as the file declares (256 when it declares 0) and holds before
// its pixels. Empty when the file has none.
QByteArray bmpColourTable(QByteArrayView bmp);

// Whether a picture of palette indices looks the same by the game's colour
// table as by its own: every index it uses lies in its own table and has the
// colour there that the game's table gives it. Unused entries do not matter.
bool coloursAgree(const IndexedImage& indices, QByteArrayView ownTable, QByteArrayView gameTable);

// The picture as a colour table shows it; an index past the table's end is black.
RgbImage colouredBy(const IndexedImage& indices, QByteArrayView table);

} // namespace quill
