#pragma once

#include "core/pix/Result.h"

#include <QImage>
#include <QString>

namespace quill {

// What a file manager runs on files it was given, downloads included: the
// file is opened as openTrustedForReading opens it and read by its
// descriptor, only its first frame's bytes, so a file cut short meanwhile is
// refused rather than crashing the reader. Everything is done on the calling
// thread (a thumbnailer may be run where no thread can start), in the
// frame's bytes and the thumbnail's.

// The picture a file manager shows for a PIX file: its first frame, in the
// colours of viewingPaletteFor, fitted into `size` x `size` with its aspect
// kept. A larger frame is scaled down by the average of the pixels each
// thumbnail pixel covers; a frame that already fits is left at 1:1, as
// desktop thumbnailers leave small pictures (the file manager places it in
// its cell, and scaling a 16 x 16 texture up would only blur it). A file that
// ends inside its first frame is refused.
Result<QImage> renderThumbnail(const QString& pixPath, int size);

// renderThumbnail written as a PNG into the file `outPng` in place (see
// openTrustedForWriting: the file a file manager made and holds open is the
// one written), or to standard output for "-". Nothing is written when the
// thumbnail cannot be made.
Status writeThumbnail(const QString& pixPath, const QString& outPng, int size);

} // namespace quill
