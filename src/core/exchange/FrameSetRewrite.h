#pragma once

#include "core/exchange/FileOps.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Result.h"

#include <QList>
#include <QString>

#include <utility>

namespace quill {

// Replaces the pixels of several frames (by number, 0 = first; rows top first,
// each exactly its frame's size) in one rewrite: one read, one backup when
// none exists, one atomic replacement. Every frame is checked before
// anything is written, so one refusal leaves every file as it was. An empty
// list touches no file.
Status rewriteFrames(const QString& pixPath, const QList<std::pair<int, IndexedImage>>& frames,
                     FileOps& ops = FileOps::system());

} // namespace quill
