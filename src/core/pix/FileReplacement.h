#pragma once

#include "core/pix/Result.h"

#include <QFile>
#include <QString>

namespace quill {

// A file that replaces its target whole. An existing target is replaced in
// one step: the new file is written under a temporary name beside it and
// renamed over it once whole. A target not there yet is created under its
// own name, exclusively, since there is nothing to keep whole and a rename
// per file would cost an export of small frames about a third of its time.
// Dropped without commit(), it removes what it wrote, so a failure leaves no
// part of a file behind; a crash can leave a new file cut short, which the
// next export replaces. Not synced: for output that can be made again.
class FileReplacement {
public:
    explicit FileReplacement(QString target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Creates the file, unbuffered: writers hand it whole blocks.
    Status open();
    QIODevice& device() { return m_file; }
    // Closes the file and, when it is a temporary one, renames it over the target.
    Status commit();

private:
    Status failure(const QString& why) const;

    QString m_target;
    QFile m_file;
    bool m_temporary = false;
    bool m_committed = false;
};

} // namespace quill
