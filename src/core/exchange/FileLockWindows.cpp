// The Windows side of FileLock: LockFileEx on the lock file, which ends with
// the handle however the program ends, as flock does on POSIX.

#include "core/exchange/FileLock.h"
#include "core/exchange/FileLockShared.h"

#include "core/pix/FileTrust.h"
#include "core/pix/WindowsFiles.h"

#include <cerrno>

namespace quill {

using namespace windows;

namespace {

// Windows locks are binding on every reader: the lock covers one byte far
// past the end, so a waiting writer can still read who holds the file.
constexpr DWORD kLockedByteHigh = 0x7fffffff;

} // namespace

LockAttempt tryLockOnce(const QString& path, FileHandle& handle, LockError& error)
{
    if (plantedAt(path))
        return LockAttempt::Planted; // a device name among them, never opened
    // Never through a link; deletable while open, so the holder can remove
    // the name as it lets go while others wait on it.
    const HANDLE opened = ::CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
        if (plantedAt(path))
            return LockAttempt::Planted;
        // A lock file its holder has just deleted keeps its name until the
        // last handle on it closes; opening it meanwhile is refused.
        return error == ERROR_ACCESS_DENIED ? LockAttempt::Busy : LockAttempt::Failed;
    }
    Result<FileHandle> adopted = adopt(opened, path);
    if (!adopted) {
        error = ERROR_TOO_MANY_OPEN_FILES;
        return LockAttempt::Failed;
    }
    handle = std::move(adopted).value();
    const HANDLE held = handleOf(handle);
    const std::optional<FileFacts> facts = factsOf(handle);
    if (!facts || isPlanted(*facts))
        return LockAttempt::Planted;
    OVERLAPPED at{};
    at.OffsetHigh = kLockedByteHigh;
    if (!::LockFileEx(held, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        error = ::GetLastError();
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockAttempt::Busy : LockAttempt::Failed;
    }
    return stillNamed(handle, path) ? LockAttempt::Held : LockAttempt::Retry;
}

Error lockNotMade(const QString& file, const QString& lockPath, LockError error)
{
    // One there already that cannot be shared is held, not another user's.
    return cannotMake(file, lockPath, errorText(DWORD(error)), DWORD(error) != ERROR_SHARING_VIOLATION);
}

Error lockWaitEnded(const FileHandle& handle, const QString& lockPath, const QString& file, LockError error)
{
    if (DWORD(error) == ERROR_ACCESS_DENIED)
        return cannotMake(file, lockPath, errorText(DWORD(error)));
    return lockInUse(handle, lockPath, file);
}

void writeHolder(const FileHandle& handle, const QString& lockPath)
{
    if (::SetFilePointer(handleOf(handle), 0, nullptr, FILE_BEGIN) == 0)
        static_cast<void>(writeAll(handle, lockPath, holderLines()));
}

void FileLock::release()
{
    if (m_handle.fd() < 0)
        return;
    // Deleted through the handle itself while the lock is held, so the name
    // that goes is the one this lock was on; the file goes with the handle.
    const HANDLE held = handleOf(m_handle);
    if (stillNamed(m_handle, m_path)) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        static_cast<void>(::SetFileInformationByHandle(held, FileDispositionInfo, &disposition, sizeof disposition));
    }
    m_handle = FileHandle();
}

} // namespace quill
