#pragma once

#include "core/exchange/FileOps.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Result.h"

#include <QByteArray>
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

// A frame as pictures are judged against it: its name and size.
struct FrameShape {
    QByteArray name;
    int width = 0;
    int height = 0;

    bool operator==(const FrameShape&) const = default;
};

// rewriteFrames for pictures chosen and judged in an earlier read of the
// file, whose frames were `planned`, in order. Refused with nothing written
// when the file, read under its lock, holds other frames (another program
// added, removed, renamed or resized one since): a picture might then go into
// a frame it was not found for, and every verdict would be stale.
Status rewriteFrames(const QString& pixPath, const QList<std::pair<int, IndexedImage>>& frames,
                     const QList<FrameShape>& planned, FileOps& ops = FileOps::system());

} // namespace quill
