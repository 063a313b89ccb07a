#pragma once

#include "core/pix/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quill {

// The file operations a rewrite of a PIX file is made of, one virtual call
// each, so tests can make any single step fail and check that the user's file
// survives. `system()` does the real work.
class FileOps {
public:
    // The exit status of a program stopped by QUILLMARK_CRASH_AFTER (see system()).
    static constexpr int kCrashExitCode = 86;

    virtual ~FileOps() = default;

    // The real operations; under QUILLMARK_CRASH_AFTER=k the program stops in
    // the middle of its k-th operation, for the crash-safety tests.
    static FileOps& system();

    // A regular file of that name exists (a folder of that name does not count,
    // so it can never pass for a backup).
    virtual bool exists(const QString& path) const;
    virtual Result<QByteArray> readAll(const QString& path);
    // Creates a new, empty file in the folder of `target` whose name no other
    // file has, and returns its path.
    virtual Result<QString> createTemp(const QString& target);
    // Writes `bytes` as the whole content of `path` and waits until the disk holds them.
    virtual Status writeSynced(const QString& path, QByteArrayView bytes);
    // Puts `from` in the place of `to` in one step, replacing `to`.
    virtual Status rename(const QString& from, const QString& to);
    // Removing a file that does not exist succeeds.
    virtual Status remove(const QString& path);
};

// The two halves of replaceFile, for callers with work to do in between.
// Writes `bytes` to a synced temporary file beside `target` and returns its
// path; a failure removes it again.
Result<QString> stageFile(FileOps& ops, const QString& target, QByteArrayView bytes);
// Puts a staged file in the place of `target`; a failure removes it.
Status commitFile(FileOps& ops, const QString& staged, const QString& target);

// Replaces `path` with `bytes` through a synced temporary file in the same
// folder: the old content stays whole until the new content is on disk.
Status replaceFile(FileOps& ops, const QString& path, QByteArrayView bytes);

// Deletes the temporary files that createTemp made beside `target` in an
// earlier run that was cut short (a crash or a power cut between writing and
// renaming them).
void removeStaleTemps(FileOps& ops, const QString& target);

// A copy made like replaceFile, so a failure never leaves half a copy under
// the target's name (a half backup would pass for a whole one later).
Status copyFile(FileOps& ops, const QString& from, const QString& to);

} // namespace quill
