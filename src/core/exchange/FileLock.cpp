#include "core/exchange/FileLock.h"

#include "core/pix/FileIo.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSysInfo>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

// Short steps, so that of several waiting writers none sleeps through the
// moment the file is free.
constexpr std::chrono::milliseconds kRetryPause{20};
// What a holder writes into the lock file: a line each.
constexpr qint64 kMaxHolderBytes = 4096;

QByteArray holderLines()
{
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("unnamed");
    return QByteArray::number(qint64(::getpid())) + '\n' + program.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
}

Error inUse(const QString& lockPath, const QString& file)
{
    const Result<QByteArray> holder = readFileStart(lockPath, kMaxHolderBytes);
    const QList<QByteArray> lines = holder ? holder->split('\n') : QList<QByteArray>();
    if (lines.size() >= 2 && !lines[0].isEmpty())
        return Error{QStringLiteral("%1 is in use: another program (%2, process %3) is changing it. Try again when it has finished.")
                         .arg(file, QString::fromUtf8(lines[1]), QString::fromLatin1(lines[0]))};
    return Error{QStringLiteral("%1 is in use: another program is changing it. Try again when it has finished.").arg(file)};
}

Error cannotMake(const QString& file, const QString& lockPath, int error)
{
    return Error{QStringLiteral("Cannot change %1: its lock file %2 cannot be made: %3").arg(file, lockPath, systemErrorText(error))};
}

// Whether the open lock file still has its name: a holder removes the name
// as it lets go, and a lock on a file nobody can find any more locks nothing.
bool stillNamed(const FileHandle& handle, const QByteArray& name)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(handle.fd(), &held) == 0 && ::lstat(name.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

enum class Attempt { Held, Busy, Retry, Failed };

// One try without waiting; `error` tells why it Failed.
Attempt tryOnce(const QByteArray& name, FileHandle& handle, int& error)
{
    // Never through a link, and never waiting on a FIFO planted under the name.
    constexpr int kFlags = O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    handle = FileHandle(::open(name.constData(), O_RDWR | kFlags, mode_t(0666)));
    // One left by another user (a crashed run as root, say) is locked all
    // the same: the lock needs no right to write.
    if (handle.fd() < 0 && errno == EACCES)
        handle = FileHandle(::open(name.constData(), O_RDONLY | kFlags, mode_t(0666)));
    error = errno;
    if (handle.fd() < 0)
        return Attempt::Failed;
    struct stat info {};
    if (::fstat(handle.fd(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = EEXIST;
        return Attempt::Failed;
    }
    int locked = 0;
    do
        locked = ::flock(handle.fd(), LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    error = errno;
    if (locked != 0)
        return error == EWOULDBLOCK ? Attempt::Busy : Attempt::Failed;
    return stillNamed(handle, name) ? Attempt::Held : Attempt::Retry;
}

} // namespace

Result<FileLock> FileLock::acquire(const QString& lockPath, const QString& file, std::chrono::milliseconds wait)
{
    const QByteArray name = QFile::encodeName(lockPath);
    const QDeadlineTimer deadline(wait);
    for (;;) {
        FileHandle handle;
        int error = 0;
        const Attempt attempt = tryOnce(name, handle, error);
        if (attempt == Attempt::Failed)
            return cannotMake(file, lockPath, error);
        if (attempt == Attempt::Held) {
            // Only for the message of a writer that has to wait; not synced.
            const QByteArray holder = holderLines();
            if (::ftruncate(handle.fd(), 0) == 0)
                static_cast<void>(writeAll(handle, lockPath, holder));
            return FileLock(lockPath, std::move(handle));
        }
        if (attempt == Attempt::Retry)
            continue;
        if (deadline.hasExpired())
            return inUse(lockPath, file);
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(kRetryPause.count(), deadline.remainingTime())));
    }
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_path = std::move(other.m_path);
        m_handle = std::move(other.m_handle);
    }
    return *this;
}

FileLock::~FileLock()
{
    release();
}

void FileLock::release()
{
    if (m_handle.fd() < 0)
        return;
    // The name goes while the lock is still held, so no one takes a lock
    // on it that another could not see; the lock itself ends with the handle.
    const QByteArray name = QFile::encodeName(m_path);
    if (stillNamed(m_handle, name))
        static_cast<void>(::unlink(name.constData()));
    m_handle = FileHandle();
}

} // namespace quill
