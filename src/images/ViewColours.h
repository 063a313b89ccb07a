#pragma once

#include "core/pix/Palette.h"

#include <QString>

namespace quill {

// The colours a PIX file is shown in outside Quillmark's own windows (image
// viewers through the image plugin, file managers through the thumbnailer),
// where nobody can choose a palette: the default palette at gamma 0 of the
// game whose folder holds the file (the nearest folder upwards with
// data/reg/palettes, as export-all finds it), else greyRamp().
Palette viewingPaletteFor(const QString& pixPath);

// Index i as the grey i, i, i. A missing palette file gives every colour the
// same grey inside the program; a viewer shown that would show an empty
// square, so the ramp keeps the picture's shapes visible instead.
Palette greyRamp();

} // namespace quill
