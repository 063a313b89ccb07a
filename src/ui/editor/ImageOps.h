#pragma once

#include "core/pix/IndexedImage.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>

#include <optional>

namespace quill {

// The editor's pictures are 32-bit RGB (QImage::Format_RGB32): a colour
// painted into one reads back exactly as it went in, which the save relies on
// when it turns colours back into palette indices.
inline constexpr QImage::Format kEditorFormat = QImage::Format_RGB32;

QImage blankPicture(int width, int height, QRgb colour);

// Copies `source` into the top-left corner of `target`, every source pixel
// becoming a `factor` x `factor` block; at factor 1 a plain copy. What does
// not fit into `target` is left out.
void stretchCopy(const QImage& source, QImage& target, int factor);

// The colour of one pixel, or nothing outside the picture.
std::optional<QRgb> pixelAt(const QImage& image, QPoint point);

// Sets one pixel; a point outside the picture is passed over.
void setPixelClipped(QImage& image, QPoint point, QRgb colour);

// A one-pixel line from `from` up to, but not including, `to` (the point
// that comes next paints the end). Pixels outside the picture are left out.
void drawLine(QImage& image, QPoint from, QPoint to, QRgb colour);

// Paints with `fill` every pixel reachable from `start` through its four
// neighbours without crossing a pixel of colour `boundary`, whatever colour
// the pixel had. Nothing happens when `start` has the boundary colour or lies
// outside the picture.
void floodFillBounded(QImage& image, QPoint start, QRgb fill, QRgb boundary);

// Every colour component c becomes 255 - c.
void invertColours(QImage& image);

// The image pixel under a canvas position at a zoom factor, rounded down, so
// positions left of or above the canvas give negative pixels.
QPoint imagePixel(QPointF canvasPosition, int zoom);

// The palette index of every pixel: the lowest entry of exactly that colour,
// 255 for a colour that is no entry at all.
IndexedImage toPaletteIndices(const QImage& image, const QList<QRgb>& palette);

} // namespace quill
