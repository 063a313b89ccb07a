#pragma once

#include "core/exchange/ImportPlan.h"
#include "core/pix/Palette.h"
#include "core/pix/Result.h"

#include <QByteArrayView>
#include <QSize>

#include <optional>

namespace quill {

// Reads a BMP or a PNG (found from its first bytes, not its name) into
// palette indices with its own colour table, or colours only:
// - BMP of 1, 2, 4 or 8 bits per pixel: its own index values, read by the
//   BMP import's reader (which also takes this program's old unpadded exports
//   and RLE runs that reach into a row's padding); other depths are colours;
// - PNG with a palette, of any bit depth: its index values and its PLTE;
//   grey PNGs of any depth carry no palette and are colours, like RGB ones.
Result<DecodedPicture> decodePicture(QByteArrayView file);

// Decodes `file` and plans its import into a frame of `frame`'s size by
// planImport; a file that cannot be read is refused with the reason.
ImportPlan planPictureImport(QByteArrayView file, QSize frame, const std::optional<Palette>& game, ImportChoice choice);

} // namespace quill
