// The writes of FileIo.h that are the same on every system: each system
// gives a temporary file its name its own way (moveTempOver).

#include "core/pix/FileIo.h"

#include "core/pix/FileFacts.h"
#include "core/pix/FileTrust.h"
#include "core/pix/SystemFiles.h"

#include <QFile>

#include <optional>

namespace quill {

namespace {

// Into a device or a pipe the bytes go as they are: renaming a new file over
// it would put a plain file in the place of, say, /dev/null or NUL.
Status writeInto(const QString& path, QByteArrayView bytes)
{
    Result<FileHandle> file = openSpecialForWriting(path);
    if (!file)
        return file.failure();
    return writeAll(file.value(), path, bytes);
}

// A regular file is replaced whole: the new bytes go to a temporary file
// beside it, which then takes its name.
Status replaceThroughTemp(const QString& path, QByteArrayView bytes, Durability durability)
{
    Result<TempFile> temp = createTempBeside(path);
    if (!temp)
        return temp.failure();
    // The replacement is the file as before: same owner, same permissions.
    if (const std::optional<FileFacts> old = factsAt(path); old && old->isFile())
        giveOwnerAndMode(temp->handle, *old);
    Status written = writeAll(temp->handle, path, bytes);
    if (written && durability == Durability::Synced)
        written = syncToDisk(temp->handle, path);
    if (written && !stillNamed(temp->handle, temp->path))
        return replacedMeanwhile(path, temp->path); // what is there now is not ours to remove
    if (written)
        written = moveTempOver(temp.value(), path);
    temp->handle = FileHandle();
    if (!written) {
        QFile::remove(temp->path);
        return written;
    }
    if (durability == Durability::Synced)
        syncFolderOf(path);
    return {};
}

} // namespace

Error replacedMeanwhile(const QString& path, const QString& temp)
{
    return Error::refused(QStringLiteral("Cannot write %1: its temporary file %2 was replaced by another program while it was written.").arg(path, temp));
}

Status writeFileAtomically(const QString& path, QByteArrayView bytes, Durability durability)
{
    // NUL or COM1 given as a file's name is a slip, not a wish to talk to a port.
    if (Status named = checkNotADeviceName(path); !named)
        return named;
    // Through a link, the file it points to is written and the link stays.
    if (Status followed = checkLinkMayBeFollowed(path); !followed)
        return followed;
    const QString target = resolvedLink(path);
    switch (fileKind(target)) {
    case FileKind::Folder:
        return Error::refused(QStringLiteral("Cannot write %1: it is a folder.").arg(path));
    case FileKind::Other:
        return writeInto(target, bytes);
    case FileKind::Missing:
    case FileKind::Regular:
        break;
    }
    return replaceThroughTemp(target, bytes, durability);
}

} // namespace quill
