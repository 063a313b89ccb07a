/*
 * Implements the PictureCodecs interface by forwarding each call to a free function of this
 * library, with no checks or state added here.
 */
#include "images/LinkedCodecs.h"

#include "images/BatchExport.h"
#include "images/PaletteExport.h"
#include "images/PictureImport.h"
#include "images/PngExchange.h"
#include "images/Thumbnail.h"

namespace quill {

Result<DecodedPicture> LinkedCodecs::decodePicture(QByteArrayView file) const
{
    // Without the quill:: qualifier the name would find this member itself, not the free function.
    return quill::decodePicture(file);
}

Result<QByteArray> LinkedCodecs::encodeIndexedPng(const IndexedImage& image, QByteArrayView colourTable,
                                                  std::optional<quint8> transparentIndex) const
{
    return encodeIndexedPngWith(image, colourTable, transparentIndex);
}

FrameFileFormat LinkedCodecs::pngFileFormat() const
{
    return quill::pngFileFormat();
}

Result<QByteArray> LinkedCodecs::encodeSwatchPng(const Palette& palette) const
{
    return quill::encodeSwatchPng(palette);
}

Status LinkedCodecs::writeThumbnail(const QString& pixPath, const QString& outPng, int size) const
{
    return quill::writeThumbnail(pixPath, outPng, size);
}

const PictureCodecs& linkedPictureCodecs()
{
    // Built on the first call, which C++ makes safe across threads; later calls return the same
    // object.
    static const LinkedCodecs codecs;
    return codecs;
}

} // namespace quill
