// The Windows side of FileIo.h's writes and of FileBytes.

#include "core/pix/FileIo.h"

#include "core/pix/SystemFiles.h"
#include "core/pix/WindowsFiles.h"

#include <QFile>

namespace quill {

using namespace windows;

namespace {

// Into a device the bytes go as they are: a new file renamed over NUL would
// be a file of that name, which nothing can open again.
Status writeInto(const QString& path, QByteArrayView bytes)
{
    Result<FileHandle> file = openSpecialForWriting(path);
    if (!file)
        return Error{file.error()};
    return writeAll(file.value(), path, bytes);
}

// One step on disk, waiting until the new name is there: the file under the
// name is the old one or the new one, never neither.
bool moveOnto(const QString& from, const QString& to, DWORD flags)
{
    return ::MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), flags | MOVEFILE_WRITE_THROUGH) != 0;
}

Status writeThroughTemp(const QString& path, QByteArrayView bytes, Durability durability)
{
    Result<TempFile> temp = createTempBeside(path);
    if (!temp)
        return Error{temp.error()};
    Status written = writeAll(temp->handle, path, bytes);
    if (written && durability == Durability::Synced)
        written = syncToDisk(temp->handle, path);
    temp->handle = FileHandle();
    if (written && fileKind(path) == FileKind::Regular)
        copyOwnerAndMode(path, temp->path);
    if (written && !moveOnto(temp->path, path, MOVEFILE_REPLACE_EXISTING))
        written = failure(QStringLiteral("Cannot write"), path, ::GetLastError());
    if (!written)
        QFile::remove(temp->path);
    return written;
}

} // namespace

Status writeNewFileAtomically(const QString& path, QByteArrayView bytes)
{
    if (isReservedDeviceName(path))
        return Error{QStringLiteral("Cannot write %1: it is the name of a device, not of a file.").arg(path)};
    Result<TempFile> temp = createTempBeside(path);
    if (!temp)
        return Error{temp.error()};
    Status written = writeAll(temp->handle, path, bytes);
    if (written)
        written = syncToDisk(temp->handle, path);
    temp->handle = FileHandle();
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name.
    if (written && !moveOnto(temp->path, path, 0)) {
        const DWORD error = ::GetLastError();
        written = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS
                      ? Error{QStringLiteral("Cannot write %1: a file of that name exists already, and it was left as it was.").arg(path)}
                      : failure(QStringLiteral("Cannot write"), path, error);
    }
    if (!written)
        QFile::remove(temp->path);
    return written;
}

// Always read whole: a file Windows has mapped cannot be replaced or deleted
// until the mapping goes, which would make every rewrite of an open file fail.
Result<FileBytes> FileBytes::open(const QString& path, qint64 maxBytes)
{
    Result<QByteArray> read = readWholeFile(path, maxBytes);
    if (!read)
        return Error{read.error()};
    FileBytes result;
    result.m_read = std::move(read).value();
    return result;
}

Status writeFileAtomically(const QString& path, QByteArrayView bytes, Durability durability)
{
    const QString target = resolvedLink(path);
    switch (fileKind(target)) {
    case FileKind::Folder:
        return Error{QStringLiteral("Cannot write %1: it is a folder.").arg(path)};
    case FileKind::Other:
        return writeInto(target, bytes);
    case FileKind::Missing:
    case FileKind::Regular:
        break;
    }
    return writeThroughTemp(target, bytes, durability);
}

} // namespace quill
