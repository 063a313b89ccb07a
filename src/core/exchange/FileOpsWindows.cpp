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

Status FileOps::writeSynced(const QString& path, const FilePieces& pieces)
{
    const HANDLE handle = ::CreateFileW(widePath(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, TRUNCATE_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failure(QStringLiteral("Cannot open"), path + QStringLiteral(" for writing"), ::GetLastError());
    Result<FileHandle> file = adopt(handle, path);
    if (!file)
        return Error{file.error()};
    if (Status written = writeAllPieces(file.value(), path, pieces); !written)
        return written;
    return syncToDisk(file.value(), path);
}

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
    case ERROR_ALREADY_EXISTS:    // taken by what is not a file, which a copy replaces
    case ERROR_FILE_EXISTS:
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

} // namespace quill
