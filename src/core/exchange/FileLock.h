#pragma once

#include "core/pix/Result.h"
#include "core/pix/SystemFiles.h"

#include <QString>

#include <chrono>

namespace quill {

// One writer at a time for a PIX file and the files kept beside it: a lock
// file in the same folder, which every rewrite and restore holds from its
// first read to its last rename, in the window and on the command line alike.
// The hold is the system's own lock on the open file (flock), so it ends
// with the program however it ends (a crash, a kill), and a lock file left
// behind is simply taken over; it is never written to the disk, which would
// cost a rewrite a wait for the disk of its own.
class FileLock {
public:
    // Waits up to `wait` for another holder to finish; then fails, saying
    // that `file` (the PIX file, for the message) is in use.
    static Result<FileLock> acquire(const QString& lockPath, const QString& file, std::chrono::milliseconds wait);

    FileLock(FileLock&&) noexcept = default;
    FileLock& operator=(FileLock&&) noexcept;
    ~FileLock();

private:
    FileLock(QString path, FileHandle handle) : m_path(std::move(path)), m_handle(std::move(handle)) {}
    void release();

    QString m_path;
    FileHandle m_handle;
};

} // namespace quill
