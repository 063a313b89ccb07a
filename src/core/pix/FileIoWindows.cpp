// The Windows side of FileIo.h's writes and of FileBytes.

#include "core/pix/FileIo.h"

#include "core/pix/SystemFiles.h"
#include "core/pix/WindowsFiles.h"

#include <QFile>

#include <functional>

namespace quill {

using namespace windows;

namespace {

// One step on disk, waiting until the new name is there: the file under the
// name is the old one or the new one, never neither.
bool moveOnto(const QString& from, const QString& to, DWORD flags)
{
    return ::MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), flags | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace

Status moveTempOver(TempFile& temp, const QString& path)
{
    // Our handle shares deletion, so the move can go while it is open; it is
    // closed first all the same, so no handle of ours holds the new file.
    temp.handle = FileHandle();
    if (!moveOnto(temp.path, path, MOVEFILE_REPLACE_EXISTING))
        return failure(QStringLiteral("Cannot write"), path, ::GetLastError());
    return {};
}

namespace {

Status writeNewFileWith(const QString& path, const std::function<Status(const FileHandle&)>& write)
{
    if (Status named = checkNotADeviceName(path); !named)
        return named;
    if (Status followed = checkLinkMayBeFollowed(path); !followed)
        return followed;
    Result<TempFile> temp = createTempBeside(path);
    if (!temp)
        return temp.failure();
    Status written = write(temp->handle);
    if (written)
        written = syncToDisk(temp->handle, path);
    if (written && !stillNamed(temp->handle, temp->path))
        return replacedMeanwhile(path, temp->path); // what is there now is not ours to remove
    temp->handle = FileHandle();
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name.
    if (written && !moveOnto(temp->path, path, 0)) {
        const DWORD error = ::GetLastError();
        written = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS
                      ? Error::refused(QStringLiteral("Cannot write %1: a file of that name exists already, and it was left as it was.").arg(path))
                      : failure(QStringLiteral("Cannot write"), path, error);
    }
    if (!written)
        QFile::remove(temp->path);
    return written;
}

} // namespace

Status writeNewFileAtomically(const QString& path, QByteArrayView bytes)
{
    return writeNewFileWith(path, [&](const FileHandle& file) { return writeAll(file, path, bytes); });
}

Status writeNewFileStreamed(const QString& path, const ContentStream& content)
{
    return writeNewFileWith(path, [&](const FileHandle& file) {
        return content([&](const FilePieces& pieces) { return writeAllPieces(file, path, pieces); });
    });
}

// Always read whole, from the handle that was opened: a file Windows has
// mapped cannot be replaced or deleted until the mapping goes, which would
// make every rewrite of an open file fail.
bool FileBytes::mapWhole(FileHandle&, qint64)
{
    return false;
}

bool FileBytes::systemMaps()
{
    return false;
}

bool FileBytes::cutShortSince() const
{
    return false; // nothing is mapped
}

} // namespace quill
