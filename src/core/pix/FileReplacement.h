#pragma once

#include "core/pix/Result.h"
#include "core/pix/SystemFiles.h"

#include <QFile>
#include <QString>

namespace quill {

class FolderVerdicts;

// A file that replaces its target whole. A target not there yet is created
// under its own name, exclusively, since there is nothing to keep whole and a
// rename per file would cost an export of small frames about a third of its
// time. An existing regular file is replaced in one step: the new file is
// written under a temporary name beside it, given the old one's owner and
// permissions (by its open handle), and renamed over it once whole. Through
// a link the file it points to is replaced and the link stays, unless the
// link is one the system's rule for shared folders would not follow (see
// checkLinkMayBeFollowed), which is refused; a device or a pipe is written
// into as it is (never waiting for a reader), since renaming over it would
// put a plain file in its place. Dropped without commit(), it removes what it
// wrote, so a failure leaves no part of a file behind; a crash can leave a
// new file cut short, which the next export replaces. Not synced: for output
// that can be made again.
class FileReplacement {
public:
    // With `folders`, the target's folder is judged once for all the files
    // that share it (see FolderVerdicts); the name itself, every time.
    explicit FileReplacement(QString target, FolderVerdicts* folders = nullptr);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Creates the file, unbuffered: writers hand it whole blocks.
    Status open();
    QIODevice& device() { return m_file; }
    // Closes the file and, when it is a temporary one, renames it over the target.
    Status commit();

private:
    enum class Kind { None, New, Temporary, Special };

    Status failure(const QString& why) const;
    Status openTemporary(const QString& replaced);
    Status openSpecial(const QString& path);
    Status adopt(FileHandle handle, const QString& name, Kind kind);

    QString m_target;
    FolderVerdicts* m_folders = nullptr;
    QString m_replaced; // the file a temporary one goes over: the target, or where its link points
    QString m_written; // the file m_file writes: the target itself, a temporary one beside it, or a device
    QFile m_file;
    Kind m_kind = Kind::None;
    bool m_committed = false;
};

} // namespace quill
