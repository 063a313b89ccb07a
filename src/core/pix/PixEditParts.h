#pragma once

// What the authoring calls (PixEdit.cpp) and the packing of new files
// (PixPack.cpp) both stand on; for those two only.

#include "core/pix/PixLayout.h"
#include "core/pix/PixWriter.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QList>

namespace quill::pixparts {

// The file's own header before the first frame's block header.
inline constexpr qsizetype kFileHeaderBytes = 16;
// The block that ends a frame.
inline constexpr qint64 kEndBlockBytes = 8;

// Where the frame's bytes end, its end block included.
qint64 frameEnd(const FrameLocation& frame);
// A frame of `width` x `height` whose pixels are `pixelBytes` long.
Status checkImage(int width, int height, qint64 pixelBytes);
// The new bytes only if the frame index finds in them exactly `intended`.
Result<QByteArray> readBack(QByteArray bytes, const QList<PixFrame>& intended);

} // namespace quill::pixparts
