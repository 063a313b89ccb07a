#pragma once

#include "core/pix/Result.h"

#include <QImage>
#include <QString>

namespace quill {

// The picture a file manager shows for a PIX file: its first frame, in the
// colours of viewingPaletteFor, fitted into `size` x `size` with its aspect
// kept. A larger frame is scaled down smoothly; a frame that already fits is
// left at 1:1, as desktop thumbnailers leave small pictures (the file manager
// places it in its cell, and scaling a 16 x 16 texture up would only blur it).
Result<QImage> renderThumbnail(const QString& pixPath, int size);

// renderThumbnail written as a PNG file at `outPng` (replaced whole).
Status writeThumbnail(const QString& pixPath, const QString& outPng, int size);

} // namespace quill
