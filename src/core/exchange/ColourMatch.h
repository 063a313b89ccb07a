#pragma once

#include "core/pix/IndexedImage.h"

#include <QByteArray>
#include <QByteArrayView>

namespace quill {

// A picture as it looks: three bytes per pixel (red, green, blue), rows top
// first, no padding. What a true-colour file gives before it can become a frame.
struct RgbImage {
    int width = 0;
    int height = 0;
    QByteArray rgb;

    bool isNull() const { return width <= 0 || height <= 0; }
    qint64 pixelCount() const { return qint64(width) * height; }
};

// CIE L*a*b* under the D65 white point.
struct Lab {
    double l = 0;
    double a = 0;
    double b = 0;
};

// An sRGB colour (components 0 to 255) in CIE L*a*b*.
Lab labFromRgb(int red, int green, int blue);

// The CIEDE2000 colour difference (kL = kC = kH = 1): how far apart two
// colours look, which plain RGB distance judges badly in dark and saturated colours.
double colourDifference(const Lab& first, const Lab& second);

enum class Dithering {
    None,
    FloydSteinberg, // spreads what a pixel misses over its neighbours to the right and below
};

struct ColourMatch {
    IndexedImage image;
    qint64 exact = 0;        // pixels whose colour the palette holds, less `moved`
    qint64 moved = 0;        // of those, pixels whose own index had their colour and that were given another index of it
                             // (counted only by a caller that knows the picture's own indices)
    qint64 approximated = 0; // pixels given a palette colour other than their own
    qint64 transparent = 0;  // pixels given the transparent index
};

// The pixels a picture leaves out (alpha below half, in the usual case), and
// the palette index that stands for "nothing here" in the frame.
struct Transparency {
    QByteArray mask; // one byte per pixel, non-zero where transparent; empty when none is
    int index = 0;   // 0 to 255
};

// Gives every pixel a palette index. A colour the palette holds becomes the
// lowest index of exactly that colour; any other becomes the nearest palette
// colour by CIEDE2000, the lowest index winning a tie. With dithering, pixels
// of an exact colour stay exact: they neither take nor pass on an error.
// `colourTable` holds 4-byte entries (blue, green, red, 0), at most 256.
ColourMatch matchColours(const RgbImage& picture, QByteArrayView colourTable, Dithering dithering = Dithering::None);

// The same, with the transparent pixels of `transparency` given its index.
// When any pixel is transparent, that index means "transparent" in the frame,
// so no other pixel is approximated by it: only a pixel whose colour is
// exactly that entry's (and no lower entry's) gets it. Transparent pixels,
// like exact ones, neither take nor pass on a dithering error. A mask of the
// wrong size is taken as none.
ColourMatch matchColours(const RgbImage& picture, QByteArrayView colourTable, Dithering dithering,
                         const Transparency& transparency);

} // namespace quill
