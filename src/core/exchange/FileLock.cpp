#include "core/exchange/FileLock.h"

#include "core/pix/SystemFiles.h"

#include <QDeadlineTimer>
#include <QLockFile>
#include <QThread>

#include <cerrno>

namespace quill {

namespace {

// Short steps, so that of several waiting writers none sleeps through the
// moment the file is free (QLockFile's own wait doubles its pauses).
constexpr std::chrono::milliseconds kRetryPause{20};

Error inUse(const QLockFile& lock, const QString& file)
{
    qint64 pid = 0;
    QString host;
    QString program;
    if (lock.getLockInfo(&pid, &host, &program))
        return Error{QStringLiteral("%1 is in use: another program (%2, process %3) is changing it. Try again when it has finished.")
                         .arg(file, program.isEmpty() ? QStringLiteral("unnamed") : program).arg(pid)};
    return Error{QStringLiteral("%1 is in use: another program is changing it. Try again when it has finished.").arg(file)};
}

} // namespace

Result<FileLock> FileLock::acquire(const QString& lockPath, const QString& file, std::chrono::milliseconds wait)
{
    auto lock = std::make_unique<QLockFile>(lockPath);
    // A holder that is still running is never overruled however long it
    // takes; a lock whose process has ended is stale at once.
    lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(wait);
    for (;;) {
        if (lock->tryLock(0))
            return FileLock(std::move(lock));
        if (lock->error() == QLockFile::PermissionError)
            return Error{QStringLiteral("Cannot change %1: its lock file %2 cannot be made: %3").arg(file, lockPath, systemErrorText(EACCES))};
        if (lock->error() != QLockFile::LockFailedError)
            return Error{QStringLiteral("Cannot change %1: its lock file %2 cannot be made (is the disk full?).").arg(file, lockPath)};
        if (deadline.hasExpired())
            return inUse(*lock, file);
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(kRetryPause.count(), deadline.remainingTime())));
    }
}

FileLock::FileLock(std::unique_ptr<QLockFile> lock) : m_lock(std::move(lock)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
FileLock::~FileLock() = default;

} // namespace quill
