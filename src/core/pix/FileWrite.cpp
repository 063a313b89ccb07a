// The writes of FileIo.h that are the same on every system: each system
// replaces a regular file its own way (replaceThroughTemp).

#include "core/pix/FileIo.h"

#include "core/pix/SystemFiles.h"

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

} // namespace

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
