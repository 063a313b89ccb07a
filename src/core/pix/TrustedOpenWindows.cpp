// The Windows side of TrustedOpen.h. Every link may be followed there (see
// FileTrustWindows.cpp), so what is left is the kind of file: a device name
// (NUL, COM1) is neither read nor written, since a program handed one as a
// file's name would otherwise talk to a port or a printer.
#include "core/pix/TrustedOpen.h"

#include "core/pix/WindowsFiles.h"

namespace quill {

using namespace windows;

namespace {

Error deviceName(const QString& verb, const QString& path)
{
    return Error::refused(QStringLiteral("Cannot %1 %2: it is the name of a device, not of a file.").arg(verb, path));
}

} // namespace

Result<FileHandle> openTrustedForReading(const QString& path, qint64* size)
{
    if (isReservedDeviceName(path))
        return deviceName(QStringLiteral("read"), path);
    return openRegularForReading(path, size, Links::Followed);
}

Result<FileHandle> openTrustedForWriting(const QString& path)
{
    if (isReservedDeviceName(path))
        return deviceName(QStringLiteral("write"), path);
    // Opened as it is, never made anew, so a reader holding it open sees the
    // new bytes; cut only once it is known to be a plain file.
    const HANDLE handle =
        ::CreateFileW(widePath(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failure(QStringLiteral("Cannot write"), path, ::GetLastError());
    Result<FileHandle> file = adopt(handle, path);
    if (!file)
        return file;
    if (::GetFileType(handle) != FILE_TYPE_DISK)
        return deviceName(QStringLiteral("write"), path);
    if (!::SetEndOfFile(handle))
        return failure(QStringLiteral("Cannot write"), path, ::GetLastError());
    return file;
}

} // namespace quill
