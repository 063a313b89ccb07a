#pragma once

#include "core/pix/FileIo.h"
#include "core/pix/FileTrust.h"
#include "core/pix/Result.h"
#include "core/pix/SystemFiles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace quill {

// What came of a hard link: made, or not to be had here (another device, a
// file system without links, a file the system will not let this user link),
// when a copy must do. A name taken meanwhile is a failure, not a reason to copy.
enum class Linked { Yes, Unsupported };

// The file operations a rewrite of a PIX file is made of, one virtual call
// each, so tests can make any single step fail and check that the user's file
// survives. `system()` does the real work.
class FileOps {
public:
    virtual ~FileOps() = default;

    // The operations every rewrite uses unless given others: the real ones.
    static FileOps& system();
    // Makes `ops` what system() returns from now on; for test builds of the
    // programs, which stop at a chosen operation. `ops` must outlive its use.
    static void installSystem(FileOps& ops);

    // How long a rewrite waits for another program's rewrite of the same
    // file to finish before it gives up.
    virtual std::chrono::milliseconds lockWait() const { return std::chrono::seconds(5); }

    // Something is there under the name, of any kind: a link is not followed,
    // so one to nothing counts too (whether it can pass for a backup is
    // for the caller to judge, see checkBackup).
    virtual bool exists(const QString& path) const;
    // The bytes of a regular file, mapped where the system allows (no copy
    // of a large file), else read; refused above kMaxWholeFileBytes.
    virtual Result<FileBytes> readFile(const QString& path, Links links);
    // Creates a new, empty file in the folder of `target` whose name no other
    // file has (see removeStaleTemps), open for writing.
    virtual Result<TempFile> createTemp(const QString& target);
    // Writes the pieces, in order, as the whole content of the temporary
    // file, through its open handle, and waits until the disk holds them;
    // `written`, when given, is told of them a stretch at a time as they go
    // out (see writeAllPieces).
    virtual Status writeSynced(const TempFile& temp, const FilePieces& pieces, const WrittenPiece& written);
    // The same for content made while it is written.
    virtual Status writeStreamedSynced(const TempFile& temp, const ContentStream& content);
    // Gives the file `existing` the further name `newName`, which must be
    // free, and makes the new name last through a power cut. Both names are
    // then one file: whatever replaces one name leaves the other as it was.
    virtual Result<Linked> hardLink(const QString& existing, const QString& newName);
    // Puts `from` in the place of `to` in one step, replacing `to`, and makes
    // the new name last through a power cut.
    virtual Status rename(const QString& from, const QString& to);
    // Removing a file that does not exist succeeds.
    virtual Status remove(const QString& path);
};

// The two halves of replaceFile, for callers with work to do in between.
// Writes the pieces to a synced temporary file beside `target`, given the
// owner and permissions of `like` before any byte goes in, and returns it
// open; a failure removes it again. Never reopened by name: another user of a
// shared folder could have put something else under it meanwhile.
Result<TempFile> stageFile(FileOps& ops, const QString& target, const FilePieces& pieces, const std::optional<FileFacts>& like,
                           const WrittenPiece& written = {});
// stageFile for content made while it is written: only the piece at hand is held.
Result<TempFile> stageStreamed(FileOps& ops, const QString& target, const ContentStream& content,
                               const std::optional<FileFacts>& like);
// Puts a staged file in the place of `target`, once it is sure the name
// still holds it; a failure removes it (unless the name holds another's file).
Status commitFile(FileOps& ops, TempFile& staged, const QString& target);

// Replaces `path` with `bytes` through a synced temporary file in the same
// folder: the old content stays whole until the new content is on disk. The
// new file has the old one's owner and permissions.
Status replaceFile(FileOps& ops, const QString& path, QByteArrayView bytes);

// Deletes the temporary files that createTemp made beside the targets (files
// of one folder) in an earlier run that was cut short (a crash or a power cut
// between writing and renaming them). Only for a caller holding the lock of
// the targets' rewrites: without it, a temporary file may belong to a
// rewrite still running.
void removeStaleTemps(FileOps& ops, const QStringList& targets);

} // namespace quill
