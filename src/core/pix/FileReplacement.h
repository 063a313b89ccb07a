#pragma once

#include "core/pix/Result.h"

#include <QFile>
#include <QString>

namespace quill {

// A file written under a temporary name beside its target and renamed over
// it once whole, so a failure never leaves half a file under the target's
// name and an existing file is replaced in one step. Not synced: for output
// that can be made again (exports), where waiting for the disk buys nothing.
// Dropped without commit(), it removes what it wrote.
class FileReplacement {
public:
    explicit FileReplacement(QString target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Creates the temporary file, unbuffered: writers hand it whole blocks.
    Status open();
    QIODevice& device() { return m_file; }
    // Closes the temporary file and renames it over the target.
    Status commit();

private:
    Status failure(const QString& why) const;

    QString m_target;
    QFile m_file;
    bool m_committed = false;
};

} // namespace quill
