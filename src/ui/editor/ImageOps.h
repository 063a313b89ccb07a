#pragma once

#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>

#include <bitset>
#include <optional>

namespace quill {

// The editor works on palette indices, one byte per pixel; what the screen
// shows is drawn from them, so a pixel nobody touched keeps its index
// whatever colours the gamma makes equal on screen.
using PaletteEntries = std::bitset<256>;

// The screen's pictures are 32-bit RGB.
inline constexpr QImage::Format kEditorFormat = QImage::Format_RGB32;

IndexedImage blankIndices(int width, int height, quint8 index);

// Draws `image` into `target` through `colours` (256 entries), every pixel
// becoming a `factor` x `factor` block; `target` is made the zoomed size.
void drawView(const IndexedImage& image, const QList<QRgb>& colours, int factor, QImage& target);
QImage viewOf(const IndexedImage& image, const QList<QRgb>& colours, int factor = 1);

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

// The palette entry nearest to a colour, the lowest of equals winning.
quint8 nearestEntry(const Palette& palette, Rgb colour);

// Every pixel's colour in `palette` with each component c turned to 255 - c,
// given the palette entry nearest to that colour: an inverse is seldom a
// palette colour, and the picture can only hold entries.
void invertColours(IndexedImage& image, const Palette& palette);

// The image pixel under a canvas position at a zoom factor, rounded down, so
// positions left of or above the canvas give negative pixels.
QPoint imagePixel(QPointF canvasPosition, int zoom);

} // namespace quill
