// The POSIX side of the work folder and of a work file's stamp.

#include "core/exchange/ExternalEditFiles.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

Status makePrivateFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return Error{QStringLiteral("Cannot make the work folder %1: %2").arg(path, systemError())};
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return Error{QStringLiteral("Cannot look at the work folder %1: %2").arg(path, systemError())};
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return Error{QStringLiteral("%1 is not a folder of your own, so no picture is put there.").arg(path)};
    if ((info.st_mode & 0777) != 0700 && ::chmod(name.constData(), 0700) != 0)
        return Error{QStringLiteral("Cannot make the work folder %1 private: %2").arg(path, systemError())};
    return {};
}

// The link itself, never what it points at: a link is no regular file.
FileStamp FileStamp::of(const QString& path)
{
    FileStamp stamp;
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return stamp;
    stamp.size = info.st_size;
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

} // namespace quill
