/*
 * Bundles this library's picture functions in one constant table, built on the first call; the
 * initialisers go by position, so their order matters.
 */
#include "images/LinkedCodecs.h"

#include "images/BatchExport.h"
#include "images/PaletteExport.h"
#include "images/PictureImport.h"
#include "images/PngExchange.h"
#include "images/Thumbnail.h"

namespace quill {

const PictureCodecs& linkedPictureCodecs()
{
    static const PictureCodecs codecs{decodePicture, encodeIndexedPngWith, pngFileFormat, encodeSwatchPng, writeThumbnail};
    return codecs;
}

} // namespace quill
