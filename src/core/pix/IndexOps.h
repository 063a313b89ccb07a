#pragma once

#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"

#include <QPoint>
#include <QPointF>

#include <bitset>
#include <optional>

namespace quill {

// Drawing works on palette indices, one byte per pixel; what the screen shows
// is drawn from them, so a pixel nobody touched keeps its index whatever
// colours the gamma makes equal on screen.
using PaletteEntries = std::bitset<256>;

IndexedImage blankIndices(int width, int height, quint8 index);

// The index of one pixel, or nothing outside the picture.
std::optional<quint8> indexAt(const IndexedImage& image, QPoint point);

// Sets one pixel; a point outside the picture is passed over.
void setIndexClipped(IndexedImage& image, QPoint point, quint8 index);

// A one-pixel line from `from` up to, but not including, `to` (the point
// that comes next paints the end). Pixels outside the picture are left out.
void drawLine(IndexedImage& image, QPoint from, QPoint to, quint8 index);

// Gives `fill` to every pixel reachable from `start` through its four
// neighbours without crossing a pixel whose index is in `boundary`, whatever
// index the pixel had. Nothing happens when `start` is a boundary pixel or lies
// outside the picture.
void floodFillBounded(IndexedImage& image, QPoint start, quint8 fill, const PaletteEntries& boundary);

// The entries whose colour is black: what bounds the fill. Decided on the
// palette without gamma, so the same pixels stop the fill at every gamma.
PaletteEntries blackEntries(const Palette& palette);

// The image pixel under a position on a picture enlarged `zoom` times,
// rounded down, so positions left of or above it give negative pixels.
QPoint imagePixel(QPointF canvasPosition, int zoom);

} // namespace quill
