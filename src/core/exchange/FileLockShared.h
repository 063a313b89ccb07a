#pragma once

#include "core/pix/Result.h"
#include "core/pix/SystemFiles.h"

#include <QString>

namespace quill {

// The refusal of a lock another program holds, naming that program from the
// lines it wrote into the lock file. Read through the handle this run
// opened, never by name again, and at most a few kilobytes of it. Of kind
// System with EWOULDBLOCK, so a window can wait instead of failing.
Error lockInUse(const FileHandle& held, const QString& lockPath, const QString& file);

} // namespace quill
