#pragma once

#include "core/pix/Result.h"

#include <QString>

namespace quill {

// What the system tells of a file without reading it, each system in a file
// of its own (FileFactsPosix.cpp, FileFactsWindows.cpp).

// What tells one state of a file from another without reading it: a change by
// another program (or a rewrite of ours) changes its size or its time.
struct FileIdentity {
    qint64 size = -1; // -1: no such file
    qint64 modifiedNs = 0;
    quint64 inode = 0; // a file renamed into place is another file, even with the same size and second

    static FileIdentity of(const QString& path);
    bool exists() const { return size >= 0; }
    bool operator==(const FileIdentity&) const = default;
};

// Refuses a file the user or the system keeps from being written (its
// permissions, the read-only attribute, a read-only file system); a missing
// file passes, for the step that needs it to report.
Status checkWritable(const QString& path);

} // namespace quill
