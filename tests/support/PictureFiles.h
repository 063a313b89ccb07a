#pragma once

#include "core/exchange/ColourMatch.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace quill::test {

// Picture files written field by field, independently of the program's own
// writers and of Qt's, so a reader fault cannot hide behind the same fault in
// the writer: the kinds other programs write (compacted palettes, low bit
// depths, run-length coding of the padding, grey PNGs).

// One PNG chunk: length, type, data and the CRC over type and data.
QByteArray pngChunk(const char* type, const QByteArray& data);

// Each value packed at `bits` per value, the leftmost in the high bits, as
// PNG and BMP store pixels of less than a byte.
QByteArray packRow(QByteArrayView values, int bits);

// A PNG of the given colour type (0 grey, 2 RGB, 3 palette) and bit depth;
// `rows` are each row's samples, already packed. `plte` is RGB triples.
QByteArray pngFile(int width, int height, int bitDepth, int colourType, const QList<QByteArray>& rows, const QByteArray& plte = {});

// A palette PNG of `bitDepth` (1, 2, 4 or 8) whose PLTE is `table` (4-byte
// entries blue, green, red, 0, as many as it holds).
QByteArray indexedPng(const IndexedImage& image, int bitDepth, QByteArrayView table);

// A grey PNG of `bitDepth` (1, 2, 4, 8 or 16): each pixel of `levels` is its
// grey level at that depth (below 2^depth; at 16 bits the value times 257).
QByteArray greyPng(const IndexedImage& levels, int bitDepth);

// A BMP (Windows 3 header) of 1, 2, 4 or 8 bits per pixel, rows bottom-up
// and padded, with `table` (4-byte entries) as its colour table.
QByteArray paletteBmp(const IndexedImage& image, int bitsPerPixel, QByteArrayView table);

// An 8-bit BMP coded RLE8 in runs of equal pixels. With `codePadding`, each
// row's run reaches over the row's padding to a multiple of 4 pixels, as
// ImageMagick writes it.
QByteArray rle8Bmp(const IndexedImage& image, QByteArrayView table, bool codePadding);

// The colours of `image`'s indices in `palette`, as a picture of colours.
RgbImage coloursOf(const IndexedImage& image, const Palette& palette);

// A 24-bit BMP of the picture's colours.
QByteArray rgbBmp(const RgbImage& picture);

} // namespace quill::test
