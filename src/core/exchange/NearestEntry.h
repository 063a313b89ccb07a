#pragma once

#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"

namespace quill {

// The palette entry nearest to a colour, the lowest of equals winning.
quint8 nearestEntry(const Palette& palette, Rgb colour);

// Every pixel's colour in `palette` with each component c turned to 255 - c,
// given the palette entry nearest to that colour: an inverse is seldom a
// palette colour, and the picture can only hold entries.
void invertColours(IndexedImage& image, const Palette& palette);

} // namespace quill
