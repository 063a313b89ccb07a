#pragma once

#include "core/exchange/PictureCodecs.h"
#include "core/exchange/SetExport.h"
#include "core/pix/Result.h"

#include <QByteArrayView>
#include <QString>

#include <utility>

namespace quill {

// The picture codecs for a command that needs them; `purpose` completes the
// failure "cannot <purpose>: ..." ("read PNG pictures"). The program itself
// loads them from its plugin once, the first time they are asked for
// (CliCodecsLoad.cpp); in-process tests link them in (CliCodecsLinked.cpp).
Result<const PictureCodecs*> pictureCodecs(const QString& purpose);

// `use` given the codecs, or the failure for `purpose` when there are none.
template <typename Use>
auto withCodecs(const QString& purpose, Use use) -> decltype(use(std::declval<const PictureCodecs&>()))
{
    const Result<const PictureCodecs*> codecs = pictureCodecs(purpose);
    if (!codecs)
        return codecs.failure();
    return use(*codecs.value());
}

// A BMP or PNG picture; the codecs are asked for only when the core's own
// BMP reader does not take the file.
Result<DecodedPicture> decodeAnyPicture(QByteArrayView file);

// The file format of a set's frames: the core's BMP, or PNG from the codecs.
Result<FrameFileFormat> setFileFormat(bool png);

} // namespace quill
