#include "images/LinkedCodecs.h"

#include "images/BatchExport.h"
#include "images/PaletteExport.h"
#include "images/PictureImport.h"
#include "images/PngExchange.h"
#include "images/Thumbnail.h"

namespace quill {

namespace {

Result<QByteArray> encodePng(const IndexedImage& image, QByteArrayView colourTable, std::optional<quint8> transparentIndex)
{
    return encodeIndexedPngWith(image, colourTable, PngOptions{transparentIndex});
}

} // namespace

const PictureCodecs& linkedPictureCodecs()
{
    static const PictureCodecs codecs{decodePicture, encodePng, pngFileFormat, encodeSwatchPng, writeThumbnail};
    return codecs;
}

} // namespace quill
