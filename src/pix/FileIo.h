#pragma once

#include "pix/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quill {

// The largest file read whole: far above any PIX file of the game, it keeps a
// wrong choice (a disc image, say) from exhausting memory.
inline constexpr qint64 kMaxWholeFileBytes = qint64(1) << 30;

// Reads a whole file into memory in one call.
Result<QByteArray> readWholeFile(const QString& path, qint64 maxBytes = kMaxWholeFileBytes);

enum class Durability {
    Synced,   // the user's only copy: flushed to disk before it replaces the old file
    Unsynced, // output that can be made again (exports): no wait for the disk
};

// Writes `bytes` to `path` through a temporary file in the same folder that is
// then renamed over the target, so a failure never leaves half a file under
// the target's name and an existing file is replaced in one step.
Status writeFileAtomically(const QString& path, QByteArrayView bytes, Durability durability = Durability::Synced);

} // namespace quill
