/*
 * Asks Win32 for both answers. The identity is read through a handle opened without access rights,
 * and any failure on the way leaves its size at -1. The write check tests the read-only attribute
 * first, then opens the file for writing and closes it again, as permissions show only in the
 * attempt.
 */
#include "core/pix/FileFacts.h"

#include "core/pix/WindowsFiles.h"

#include <cerrno>

namespace quill {

using namespace windows;

FileIdentity FileIdentity::of(const QString& path)
{
    FileIdentity identity;
    if (isReservedDeviceName(path))
        return identity;
    const HANDLE handle = openExisting(path, 0, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE)
        return identity;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(handle, &info)) {
        // Widened before the shift, which a 32-bit DWORD could not take: high 1 and low 5 give
        // 4294967301.
        identity.size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
        // In 100 ns steps since 1601; only differences matter here.
        const quint64 ticks = (quint64(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
        // Multiplied unsigned, as present-day times exceed the range of qint64; the cast wraps
        // equal times to equal values, so comparing for equality still holds.
        identity.modifiedNs = qint64(ticks * 100);
        identity.inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    ::CloseHandle(handle);
    return identity;
}

Status checkWritable(const QString& pix)
{
    const DWORD attributes = ::GetFileAttributesW(widePath(pix).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {}; // a missing file is reported by the step that needs it
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return Error::refused(QStringLiteral("%1 is write-protected: it is left as it is.").arg(pix));
    const HANDLE handle = openExisting(pix, GENERIC_WRITE);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_WRITE_PROTECT)
            return Error::refused(QStringLiteral("%1 is on a read-only disk: it is left as it is.").arg(pix));
        // The text shows the Win32 error, while the code handed on is an errno value, as on POSIX.
        if (error == ERROR_ACCESS_DENIED)
            return Error::system(QStringLiteral("%1 is write-protected: it is left as it is (%2).").arg(pix, errorText(error)), EACCES);
        return {}; // busy or the like: the rewrite's own steps say so
    }
    ::CloseHandle(handle);
    return {};
}

} // namespace quill
