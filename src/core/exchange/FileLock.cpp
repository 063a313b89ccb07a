// The POSIX side of FileLock: flock on the lock file, which ends with the
// descriptor however the program ends.

#include "core/exchange/FileLock.h"
#include "core/exchange/FileLockShared.h"

#include "core/pix/FileTrust.h"

#include <QFile>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

LockAttempt tryLockOnce(const QString& lockPath, FileHandle& handle, LockError& error)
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
        return plantedAt(lockPath) ? LockAttempt::Planted : LockAttempt::Failed;
    const std::optional<FileFacts> opened = factsOf(handle);
    if (!opened || isPlanted(*opened))
        return LockAttempt::Planted;
    int locked = 0;
    do
        locked = ::flock(handle.fd(), LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    error = errno;
    if (locked != 0)
        return error == EWOULDBLOCK ? LockAttempt::Busy : LockAttempt::Failed;
    // A holder removes the name as it lets go, and a lock on a file nobody
    // can find any more locks nothing.
    return stillNamed(handle, lockPath) ? LockAttempt::Held : LockAttempt::Retry;
}

Error lockNotMade(const QString& file, const QString& lockPath, LockError error)
{
    return cannotMake(file, lockPath, systemErrorText(int(error)));
}

Error lockWaitEnded(const FileHandle& handle, const QString& lockPath, const QString& file, LockError)
{
    return lockInUse(handle, lockPath, file);
}

void writeHolder(const FileHandle& handle, const QString&)
{
    const QByteArray holder = holderLines();
    static_cast<void>(::pwrite(handle.fd(), holder.constData(), size_t(holder.size()), 0));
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
