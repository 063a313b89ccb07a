#pragma once

#include "core/exchange/PictureCodecs.h"

namespace quill {

// The codecs of this library. The command line's plugin is an object of
// this class; the windowed program and the tests call them directly.
class LinkedCodecs : public PictureCodecs {
public:
    Result<DecodedPicture> decodePicture(QByteArrayView file) const override;
    Result<QByteArray> encodeIndexedPng(const IndexedImage& image, QByteArrayView colourTable,
                                        std::optional<quint8> transparentIndex) const override;
    FrameFileFormat pngFileFormat() const override;
    Result<QByteArray> encodeSwatchPng(const Palette& palette) const override;
    Status writeThumbnail(const QString& pixPath, const QString& outPng, int size) const override;
};

const PictureCodecs& linkedPictureCodecs();

} // namespace quill
