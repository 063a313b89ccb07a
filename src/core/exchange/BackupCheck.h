#pragma once

#include "core/exchange/FileOps.h"
#include "core/pix/Result.h"

#include <QString>

namespace quill {

// What a change or a restore finds at the backup's name. The name lies in
// the PIX file's folder, where another user may have planted anything: a link
// to a file only this user may read, bytes of their own, a pipe. Only what
// this program would have made counts as a backup: a regular file there (not
// a link), with no name outside the folder but the PIX file's own (a crash
// between the backup's link and the rename leaves the two one file), owned
// by the PIX file's owner, this user or the administrator, that reads as a
// PIX file. Anything else refuses the change and the restore with
// a message that names it and says what to do; it is left as it is.
enum class BackupFound { None, Trusted };
Result<BackupFound> checkBackup(FileOps& ops, const QString& backup, const QString& pix);

// The refusal checkBackup gives, for a caller that finds the same later (a
// backup that changed between the look and the read).
Error untrustedBackup(const QString& backup, const QString& what);

} // namespace quill
