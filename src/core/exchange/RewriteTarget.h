#pragma once

#include "core/exchange/FileLock.h"
#include "core/exchange/PixRewrite.h"
#include "core/pix/Result.h"

#include <QString>

namespace quill {

// What a rewrite or a restore of a PIX file works on, found and checked
// before anything is made beside the file.
struct RewriteTarget {
    QString pix;        // the file itself; for a link, the file the link points to (the link stays)
    RewriteNames names; // beside `pix`
    QString lock;       // the lock file of `pix` and of the files beside it (see FileLock)
};

// Refuses a file the user may not write ("is write-protected"; the mode bits
// count even for root, who could write it anyway), and a file whose folder
// holds another file of the same name but for letter case, or another PIX
// file of the same name but for its extension: the two would share one
// backup, and a restore of one would bring back the other.
Result<RewriteTarget> rewriteTarget(const QString& pixPath);

class FileOps;

// The target found as rewriteTarget finds it, and its lock, held for as long
// as this lives (waited for up to FileOps::lockWait): whatever another writer
// did before, what is read of the files after it is read afresh.
struct LockedTarget {
    RewriteTarget target;
    FileLock lock;
};
Result<LockedTarget> lockRewriteTarget(FileOps& ops, const QString& pixPath);

} // namespace quill
