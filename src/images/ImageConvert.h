#pragma once

#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"

#include <QByteArrayView>
#include <QImage>

namespace quill {

// The frame as an 8-bit picture coloured by a BMP colour table (blue, green,
// red, 0 per entry).
QImage toQImage(const IndexedImage& image, QByteArrayView colourTable);

QList<QRgb> toColourList(QByteArrayView colourTable);

// The one conversion of a palette into Qt's colours.
QList<QRgb> toColourList(const Palette& palette);
QImage toQImage(const IndexedImage& image, const Palette& palette);

} // namespace quill
