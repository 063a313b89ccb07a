// The Windows side of FileLock: LockFileEx on the lock file, which ends with
// the handle however the program ends, as flock does on POSIX.

#include "core/exchange/FileLock.h"

#include "core/pix/FileIo.h"
#include "core/pix/WindowsFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSysInfo>
#include <QThread>

namespace quill {

using namespace windows;

namespace {

constexpr std::chrono::milliseconds kRetryPause{20};
constexpr qint64 kMaxHolderBytes = 4096;
// Windows locks are binding on every reader: the lock covers one byte far
// past the end, so a waiting writer can still read who holds the file.
constexpr DWORD kLockedByteHigh = 0x7fffffff;

QByteArray holderLines()
{
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("unnamed");
    return QByteArray::number(qint64(::GetCurrentProcessId())) + '\n' + program.toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n';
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

Error cannotMake(const QString& file, const QString& lockPath, DWORD error)
{
    return Error{QStringLiteral("Cannot change %1: its lock file %2 cannot be made: %3").arg(file, lockPath, errorText(error))};
}

bool identityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info)
{
    return handle != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(handle, &info);
}

// Whether the open lock file still has its name: a holder deletes it as it
// lets go, and a lock on a file nobody can find any more locks nothing.
bool stillNamed(HANDLE held, const QString& path)
{
    const HANDLE named = openExisting(path, 0, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
    BY_HANDLE_FILE_INFORMATION one{};
    BY_HANDLE_FILE_INFORMATION two{};
    const bool same = identityOf(held, one) && identityOf(named, two) && one.dwVolumeSerialNumber == two.dwVolumeSerialNumber &&
                      one.nFileIndexHigh == two.nFileIndexHigh && one.nFileIndexLow == two.nFileIndexLow;
    if (named != INVALID_HANDLE_VALUE)
        ::CloseHandle(named);
    return same;
}

enum class Attempt { Held, Busy, Retry, Failed };

Attempt tryOnce(const QString& path, FileHandle& handle, DWORD& error)
{
    if (isReservedDeviceName(path)) {
        error = ERROR_FILE_EXISTS;
        return Attempt::Failed;
    }
    // Never through a link; deletable while open, so the holder can remove
    // the name as it lets go while others wait on it.
    const HANDLE opened = ::CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
        // A lock file its holder has just deleted keeps its name until the
        // last handle on it closes; opening it meanwhile is refused.
        return error == ERROR_ACCESS_DENIED ? Attempt::Busy : Attempt::Failed;
    }
    Result<FileHandle> adopted = adopt(opened, path);
    if (!adopted) {
        error = ERROR_TOO_MANY_OPEN_FILES;
        return Attempt::Failed;
    }
    handle = std::move(adopted).value();
    const HANDLE held = handleOf(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(held) != FILE_TYPE_DISK || !::GetFileInformationByHandle(held, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        error = ERROR_FILE_EXISTS;
        return Attempt::Failed;
    }
    OVERLAPPED at{};
    at.OffsetHigh = kLockedByteHigh;
    if (!::LockFileEx(held, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        error = ::GetLastError();
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? Attempt::Busy : Attempt::Failed;
    }
    return stillNamed(held, path) ? Attempt::Held : Attempt::Retry;
}

} // namespace

Result<FileLock> FileLock::acquire(const QString& lockPath, const QString& file, std::chrono::milliseconds wait)
{
    const QDeadlineTimer deadline(wait);
    for (;;) {
        FileHandle handle;
        DWORD error = ERROR_SUCCESS;
        const Attempt attempt = tryOnce(lockPath, handle, error);
        if (attempt == Attempt::Failed)
            return cannotMake(file, lockPath, error);
        if (attempt == Attempt::Held) {
            const HANDLE held = handleOf(handle);
            const QByteArray holder = holderLines();
            if (::SetFilePointer(held, 0, nullptr, FILE_BEGIN) == 0 && ::SetEndOfFile(held))
                static_cast<void>(writeAll(handle, lockPath, holder));
            return FileLock(lockPath, std::move(handle));
        }
        if (attempt == Attempt::Retry)
            continue;
        if (deadline.hasExpired()) {
            if (error == ERROR_ACCESS_DENIED)
                return cannotMake(file, lockPath, error);
            return inUse(lockPath, file);
        }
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
    // Deleted through the handle itself while the lock is held, so the name
    // that goes is the one this lock was on; the file goes with the handle.
    const HANDLE held = handleOf(m_handle);
    if (stillNamed(held, m_path)) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        static_cast<void>(::SetFileInformationByHandle(held, FileDispositionInfo, &disposition, sizeof disposition));
    }
    m_handle = FileHandle();
}

} // namespace quill
