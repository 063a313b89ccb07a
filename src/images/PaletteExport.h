#pragma once

#include "core/pix/Palette.h"
#include "core/pix/PaletteFiles.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QString>

namespace quill {

// The palette as a 16 x 16 indexed PNG: pixel (x, y) is colour 16y + x, and
// the PLTE holds all 256 colours in index order. One pixel per colour, not
// larger cells: programs that take a palette from a picture read its colour
// table or collect its pixels, and either way get each colour once, in order.
Result<QByteArray> encodeSwatchPng(const Palette& palette);

// The bytes of a palette file in `format`; `name` is the palette's name where
// the format keeps one (GIMP).
Result<QByteArray> encodePaletteFile(const Palette& palette, PaletteFormat format, const QString& name);

} // namespace quill
