#pragma once

#include "core/pix/FileTrust.h"
#include "core/pix/Result.h"
#include "core/pix/SystemFiles.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quill {

// The refusal of a lock another program holds, naming that program from the
// lines it wrote into the lock file. Read through the handle this run
// opened, never by name again, and at most a few kilobytes of it. Of kind
// System with EWOULDBLOCK, so a window can wait instead of failing.
Error lockInUse(const FileHandle& held, const QString& lockPath, const QString& file);

// What a holder writes into the lock file, a line each: its process, its
// program and its machine, for the message of a writer that has to wait.
QByteArray holderLines();

// Whether what is under a lock file's name cannot serve as one: a link
// (whose target a holder would write), a folder, a pipe or a device (which
// nobody can lock), a second name of someone's file. Such a thing may have
// been planted by another user: it is never used, never removed.
bool isPlanted(const FileFacts& facts);
// What the name holds when it cannot serve as a lock file, if that is why.
std::optional<FileFacts> plantedAt(const QString& lockPath);
Error notALockFile(const QString& file, const QString& lockPath, const FileFacts& facts);

// The lock file could not be opened or made, for the system's reason `why`.
// When one is there and `mayBeAnothers`, it is another user's, or left by a
// crash of theirs, and the message says how to clear it.
Error cannotMake(const QString& file, const QString& lockPath, const QString& why, bool mayBeAnothers = true);

// What one try at the lock, without waiting, came to.
enum class LockAttempt { Held, Busy, Retry, Failed, Planted };
// The system's code (errno, GetLastError) for why a try did not hold the lock.
using LockError = qint64;

// Each system's half of taking the lock (FileLock.cpp, FileLockWindows.cpp):
// one try, with `error` telling why it Failed, or what the last Busy one met.
LockAttempt tryLockOnce(const QString& lockPath, FileHandle& handle, LockError& error);
// What a Failed try says.
Error lockNotMade(const QString& file, const QString& lockPath, LockError error);
// What the wait's end says: the file is in use, unless the last try met
// something else.
Error lockWaitEnded(const FileHandle& handle, const QString& lockPath, const QString& file, LockError error);
// The holder's lines, over what a holder before wrote and never truncating:
// they come first, and a reader takes only those. Only for the message of a
// writer that has to wait, so not synced.
void writeHolder(const FileHandle& handle, const QString& lockPath);

} // namespace quill
