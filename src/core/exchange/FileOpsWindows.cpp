// The Windows side of the calls of FileOps that touch the system.

#include "core/exchange/FileOps.h"

#include "core/pix/SystemFiles.h"
#include "core/pix/WindowsFiles.h"

#include <QThread>

namespace quill {

using namespace windows;

namespace {

// A virus scanner or an indexer that opened the file a moment ago keeps it
// from being replaced until it lets go, which is soon.
constexpr int kBusyTries = 20;
constexpr unsigned long kBusyPauseMs = 25;

bool isBusy(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

} // namespace

Result<Linked> FileOps::hardLink(const QString& existing, const QString& newName)
{
    if (::CreateHardLinkW(widePath(newName).c_str(), widePath(existing).c_str(), nullptr))
        return Linked::Yes;
    const DWORD error = ::GetLastError();
    switch (error) {
    case ERROR_NOT_SAME_DEVICE:   // another volume
    case ERROR_INVALID_FUNCTION:  // a file system without links (FAT, exFAT)
    case ERROR_NOT_SUPPORTED:     // some network shares
    case ERROR_ACCESS_DENIED:     // links refused to this user
    case ERROR_TOO_MANY_LINKS:    // the file has as many names as it can
        return Linked::Unsupported;
    default:
        return Error{QStringLiteral("Cannot give %1 the name %2: %3").arg(existing, newName, errorText(error))};
    }
}

Status FileOps::rename(const QString& from, const QString& to)
{
    const std::wstring source = widePath(from);
    const std::wstring target = widePath(to);
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kBusyTries; ++attempt) {
        if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return {};
        error = ::GetLastError();
        if (!isBusy(error))
            break;
        QThread::msleep(kBusyPauseMs);
    }
    return Error{QStringLiteral("Cannot put %1 in the place of %2: %3").arg(from, to, errorText(error))};
}

Status FileOps::remove(const QString& path)
{
    // The name goes, whatever it holds; a link's target stays as it is (a
    // link to a folder is removed as a folder, its files untouched).
    const std::wstring name = widePath(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {};
    const bool folderLink = (attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (folderLink ? ::RemoveDirectoryW(name.c_str()) : ::DeleteFileW(name.c_str()))
        return {};
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return {};
    return failure(QStringLiteral("Cannot delete"), path, error);
}

} // namespace quill
