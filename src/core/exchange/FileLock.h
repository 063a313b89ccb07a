#pragma once

#include "core/pix/Result.h"

#include <QString>

#include <chrono>
#include <memory>

class QLockFile;

namespace quill {

// One writer at a time for a PIX file and the files kept beside it: a lock
// file in the same folder, which every rewrite and restore holds from its
// first read to its last rename, in the window and on the command line alike.
// A lock left by a program that has ended (a crash, a power cut) is noticed
// and taken over.
class FileLock {
public:
    // Waits up to `wait` for another holder to finish; then fails, saying
    // that `file` (the PIX file, for the message) is in use.
    static Result<FileLock> acquire(const QString& lockPath, const QString& file, std::chrono::milliseconds wait);

    FileLock(FileLock&&) noexcept;
    FileLock& operator=(FileLock&&) noexcept;
    ~FileLock();

private:
    explicit FileLock(std::unique_ptr<QLockFile> lock);

    std::unique_ptr<QLockFile> m_lock;
};

} // namespace quill
