/*
 * Draws a palette as a picture whose pixels count through the indices, and lends that encoder to
 * the palette file writer.
 */
#include "images/PaletteExport.h"

#include "images/PngExchange.h"

namespace quill {

Result<QByteArray> encodeSwatchPng(const Palette& palette)
{
    IndexedImage swatches{16, 16, QByteArray(256, '\0')};
    // Rows follow each other, so k = 35 lands at x 3, y 2.
    for (int k = 0; k < 256; ++k)
        swatches.pixels[k] = static_cast<char>(k);
    return encodeIndexedPng(swatches, palette.colourTable());
}

Result<QByteArray> encodePaletteFile(const Palette& palette, PaletteFormat format, const QString& name)
{
    return encodePaletteFileWith(palette, format, name, &encodeSwatchPng);
}

} // namespace quill
