#pragma once

#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"

#include <QByteArrayView>
#include <QImage>

#include <memory>

namespace quill {

// The frame as an 8-bit picture coloured by a BMP colour table (blue, green,
// red, 0 per entry).
QImage toQImage(const IndexedImage& image, QByteArrayView colourTable);

QList<QRgb> toColourList(QByteArrayView colourTable);

// The one conversion of a palette into Qt's colours.
QList<QRgb> toColourList(const Palette& palette);
QImage toQImage(const IndexedImage& image, const Palette& palette);

// The frame as an 8-bit picture over its own bytes, without a copy: the
// picture and every copy of it keep `owner`, whatever holds the bytes, alive.
// Colours are looked up only where the picture is drawn, so showing part of a
// large frame costs only that part. Changing the picture detaches it onto
// bytes of its own. Null for a frame without pixels or bytes too few for it.
QImage pictureOver(QByteArrayView pixels, int width, int height, const QList<QRgb>& colours, std::shared_ptr<const void> owner);
// The same over an IndexedImage's bytes, which the picture shares.
QImage pictureOver(const IndexedImage& image, const QList<QRgb>& colours);

} // namespace quill
