/*
 * Both functions ask by name through stat, without opening the file; when stat fails, the identity
 * keeps its default size of -1 and the write check passes.
 */
#include "core/pix/FileFacts.h"

#include "core/pix/SystemFiles.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace quill {

FileIdentity FileIdentity::of(const QString& path)
{
    FileIdentity identity;
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return identity;
    identity.size = qint64(status.st_size);
    identity.modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    identity.inode = quint64(status.st_ino);
    return identity;
}

Status checkWritable(const QString& pix)
{
    const QByteArray name = QFile::encodeName(pix);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return {}; // a missing file is reported by the step that needs it
    // Asked apart from access(), which lets root write even where no write bit is set: a file of
    // mode 0444 is refused here for root too.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return Error::refused(QStringLiteral("%1 is write-protected: it is left as it is.").arg(pix));
    if (::access(name.constData(), W_OK) != 0) {
        // Kept at once, since building the message below may change errno.
        const int error = errno;
        if (error == EROFS)
            return Error::refused(QStringLiteral("%1 is on a read-only file system: it is left as it is.").arg(pix));
        return Error::system(QStringLiteral("%1 is write-protected: it is left as it is (%2).").arg(pix, systemErrorText(error)), error);
    }
    return {};
}

} // namespace quill
