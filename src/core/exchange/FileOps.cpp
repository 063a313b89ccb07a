#include "core/exchange/FileOps.h"

#include "core/pix/FileIo.h"
#include "core/pix/SystemFiles.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace quill {

Result<Linked> FileOps::hardLink(const QString& existing, const QString& newName)
{
    if (::linkat(AT_FDCWD, QFile::encodeName(existing).constData(), AT_FDCWD, QFile::encodeName(newName).constData(),
                 AT_SYMLINK_FOLLOW) != 0) {
        const int error = errno;
        switch (error) {
        case EXDEV:      // another file system
        case EPERM:      // links refused here, or this user may not link that file
        case EOPNOTSUPP: // a file system without links (FAT, some network shares)
        case ENOSYS:
        case EMLINK:     // the file has as many names as it can
            return Linked::Unsupported;
        default:
            return Error{QStringLiteral("Cannot give %1 the name %2: %3").arg(existing, newName, systemErrorText(error))};
        }
    }
    syncFolderOf(newName);
    return Linked::Yes;
}

Status FileOps::rename(const QString& from, const QString& to)
{
    // Replaces an existing target in one step; QFile::rename refuses to.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        const int error = errno;
        return Error{QStringLiteral("Cannot put %1 in the place of %2: %3").arg(from, to, systemErrorText(error))};
    }
    syncFolderOf(to);
    return {};
}

Status FileOps::remove(const QString& path)
{
    // The name goes, whatever it holds; a link's target stays as it is.
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return {};
    const int error = errno;
    return Error{QStringLiteral("Cannot delete %1: %2").arg(path, systemErrorText(error))};
}

} // namespace quill
