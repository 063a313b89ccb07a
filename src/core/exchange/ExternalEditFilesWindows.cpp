// The Windows side of the work folder and of a work file's stamp.

#include "core/exchange/ExternalEditFiles.h"

#include "core/pix/WindowsFiles.h"

namespace quill {

using namespace windows;

// The folder lies under the user's own local application data, whose access
// list the folder inherits: no one else may look in. What must still be
// refused is a junction or link put in its place.
Status makePrivateFolder(const QString& path)
{
    const std::wstring name = widePath(path);
    if (!::CreateDirectoryW(name.c_str(), nullptr)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS)
            return failure(QStringLiteral("Cannot make the work folder"), path, error);
    }
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failure(QStringLiteral("Cannot look at the work folder"), path, ::GetLastError());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return Error{QStringLiteral("%1 is not a folder of your own, so no picture is put there.").arg(path)};
    return {};
}

// A link or a device is no regular file; the write time counts in 100 ns steps.
FileStamp FileStamp::of(const QString& path)
{
    FileStamp stamp;
    if (isReservedDeviceName(path))
        return stamp;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(widePath(path).c_str(), GetFileExInfoStandard, &data))
        return stamp;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return stamp;
    stamp.size = qint64((quint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    const quint64 ticks = (quint64(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    stamp.modifiedNs = qint64(ticks) * 100;
    return stamp;
}

} // namespace quill
