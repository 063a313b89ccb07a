#include "core/exchange/FileLock.h"
#include "core/exchange/FileLockShared.h"

#include "core/pix/FileTrust.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

// Short steps, so that of several waiting writers none sleeps through the
// moment the file is free.
constexpr std::chrono::milliseconds kRetryPause{20};
enum class Attempt { Held, Busy, Retry, Failed, Planted };

// One try without waiting; `error` tells why it Failed.
Attempt tryOnce(const QString& lockPath, FileHandle& handle, int& error)
{
    const QByteArray name = QFile::encodeName(lockPath);
    // Never through a link, and never waiting on a FIFO planted under the name.
    constexpr int kFlags = O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    handle = FileHandle(::open(name.constData(), O_RDWR | kFlags, mode_t(0666)));
    // One left by another user (a crashed run as root, say) is locked all
    // the same: the lock needs no right to write.
    if (handle.fd() < 0 && errno == EACCES)
        handle = FileHandle(::open(name.constData(), O_RDONLY | kFlags, mode_t(0666)));
    error = errno;
    if (handle.fd() < 0)
        return plantedAt(lockPath) ? Attempt::Planted : Attempt::Failed;
    const std::optional<FileFacts> opened = factsOf(handle);
    if (!opened || isPlanted(*opened))
        return Attempt::Planted;
    int locked = 0;
    do
        locked = ::flock(handle.fd(), LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    error = errno;
    if (locked != 0)
        return error == EWOULDBLOCK ? Attempt::Busy : Attempt::Failed;
    // A holder removes the name as it lets go, and a lock on a file nobody
    // can find any more locks nothing.
    return stillNamed(handle, lockPath) ? Attempt::Held : Attempt::Retry;
}

// Over what a holder before wrote, never truncating: the lines come first,
// and a reader takes only those.
void writeHolder(const FileHandle& handle)
{
    const QByteArray holder = holderLines();
    static_cast<void>(::pwrite(handle.fd(), holder.constData(), size_t(holder.size()), 0));
}

} // namespace

Result<FileLock> FileLock::acquire(const QString& lockPath, const QString& file, std::chrono::milliseconds wait)
{
    const QDeadlineTimer deadline(wait);
    for (;;) {
        FileHandle handle;
        int error = 0;
        const Attempt attempt = tryOnce(lockPath, handle, error);
        if (attempt == Attempt::Planted) {
            const std::optional<FileFacts> facts = handle.fd() >= 0 ? factsOf(handle) : factsAt(lockPath);
            if (facts)
                return notALockFile(file, lockPath, *facts);
            continue; // gone since the look
        }
        if (attempt == Attempt::Failed)
            return cannotMake(file, lockPath, systemErrorText(error));
        if (attempt == Attempt::Held) {
            // Only for the message of a writer that has to wait; not synced.
            writeHolder(handle);
            return FileLock(lockPath, std::move(handle));
        }
        if (attempt == Attempt::Retry)
            continue;
        if (deadline.hasExpired())
            return lockInUse(handle, lockPath, file);
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(kRetryPause.count(), deadline.remainingTime())));
    }
}

void FileLock::release()
{
    if (m_handle.fd() < 0)
        return;
    // The name goes while the lock is still held, so no one takes a lock
    // on it that another could not see; the lock itself ends with the handle.
    if (stillNamed(m_handle, m_path))
        static_cast<void>(::unlink(QFile::encodeName(m_path).constData()));
    m_handle = FileHandle();
}

} // namespace quill
