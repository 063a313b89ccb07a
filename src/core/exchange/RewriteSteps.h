#pragma once

#include "core/exchange/FileOps.h"
#include "core/pix/PixLayout.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace quill {

// The steps every rewrite of a PIX file shares, for the rewrites of one frame
// and of a frame set.

// The frame by number, found afresh in `bytes`, with all of its pixels inside
// the file: a rewrite keeps the file's length, so it cannot extend a frame
// that a truncated file has lost.
Result<FrameLocation> wholeFrame(QByteArrayView bytes, int frameNumber);

// Turns the working copy's bytes, in place, into the new file's content.
using ContentChange = std::function<Status(QByteArray& content)>;

// Makes the working copy (and the backup when none exists), applies `change`
// to the working copy's bytes, and puts the result in place of the PIX file
// through a synced temporary file, all under the file's lock: `change` sees
// the file as the last writer left it. On any failure the PIX file is as it
// was, and what this rewrite made beside it is gone again.
Status runRewrite(FileOps& ops, const QString& pixPath, const ContentChange& change);

} // namespace quill
