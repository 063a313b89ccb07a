#pragma once

#include "core/pix/IndexedImage.h"

#include <QImage>
#include <QList>

namespace quill {

// The screen's pictures are 32-bit RGB.
inline constexpr QImage::Format kEditorFormat = QImage::Format_RGB32;

// Draws `image` into `target` through `colours` (256 entries), every pixel
// becoming a `factor` x `factor` block; `target` is made the zoomed size.
void drawView(const IndexedImage& image, const QList<QRgb>& colours, int factor, QImage& target);
QImage viewOf(const IndexedImage& image, const QList<QRgb>& colours, int factor = 1);

} // namespace quill
