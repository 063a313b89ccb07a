#include "core/pix/TrustedOpen.h"

#include "core/pix/FileTrust.h"

#include <QFile>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

// The kernel gives up on a chain of links at the same length.
constexpr int kMaxLinksFollowed = 40;
// A name that keeps turning into a link between the look and the open is
// someone racing the program; it gives up rather than loop.
constexpr int kMaxOpenAttempts = 8;

// The name at the end of the links, and what it is (st_mode 0: nothing yet).
struct Resolved {
    QByteArray name;
    mode_t mode = 0;
};

QByteArray folderOf(const QByteArray& name)
{
    const qsizetype slash = name.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : name.left(slash);
}

bool linkTrusted(const QByteArray& link, const struct stat& info)
{
    return mayFollowLink(QFile::decodeName(folderOf(link)), uint(info.st_uid));
}

Result<QByteArray> linkTarget(const QByteArray& link, const QString& path)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    if (length < 0 || length == ssize_t(sizeof target))
        return Error{QStringLiteral("Cannot open %1: %2").arg(path, systemErrorText(length < 0 ? errno : ENAMETOOLONG))};
    const QByteArray to(target, length);
    return to.startsWith('/') ? to : folderOf(link) + '/' + to;
}

Result<Resolved> resolveTrusted(const QString& path)
{
    QByteArray name = QFile::encodeName(path);
    for (int followed = 0; followed <= kMaxLinksFollowed; ++followed) {
        struct stat info {};
        if (::lstat(name.constData(), &info) != 0)
            return Resolved{name, 0}; // the open says why, or creates it
        if (!S_ISLNK(info.st_mode))
            return Resolved{name, info.st_mode};
        if (!linkTrusted(name, info))
            return Error{QStringLiteral("Cannot open %1: it is a link that another user made in a folder anyone may write in, "
                                        "so it is not followed. Delete it or choose another name.")
                             .arg(QFile::decodeName(name))};
        Result<QByteArray> target = linkTarget(name, path);
        if (!target)
            return Error{target.error()};
        name = std::move(target).value();
    }
    return Error{QStringLiteral("Cannot open %1: %2").arg(path, systemErrorText(ELOOP))};
}

int openNoFollow(const QByteArray& name, int flags)
{
    int fd;
    do
        fd = ::open(name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode_t(0666));
    while (fd < 0 && errno == EINTR);
    return fd;
}

// The open never waits (on a FIFO without its other end); what is read or
// written after it may.
Status clearNonBlocking(int fd, const QString& path)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        return Error{QStringLiteral("Cannot open %1: %2").arg(path, systemErrorText(errno))};
    return {};
}

QString kindWords(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe (FIFO)");
    return S_ISSOCK(mode) ? QStringLiteral("a socket") : QStringLiteral("not a file");
}

// Opens the name the links lead to; `accept` looks at what it is, before the
// open (a device can act on being opened) and again on what was opened.
template <typename Accept>
Result<FileHandle> openTrusted(const QString& path, int flags, const QString& verb, Accept accept)
{
    for (int attempt = 0; attempt < kMaxOpenAttempts; ++attempt) {
        Result<Resolved> resolved = resolveTrusted(path);
        if (!resolved)
            return Error{resolved.error()};
        if (resolved->mode != 0)
            if (Status fits = accept(resolved->mode); !fits)
                return Error{fits.error()};
        FileHandle file(openNoFollow(resolved->name, flags));
        if (file.fd() < 0) {
            if (errno == ELOOP)
                continue;
            if (errno == ENXIO)
                return Error{QStringLiteral("Cannot %1 %2: it is a pipe that nothing is reading from.").arg(verb, path)};
            return Error{QStringLiteral("Cannot %1 %2: %3").arg(verb, path, systemErrorText(errno))};
        }
        struct stat opened {};
        if (::fstat(file.fd(), &opened) != 0)
            return Error{QStringLiteral("Cannot %1 %2: %3").arg(verb, path, systemErrorText(errno))};
        if (Status fits = accept(opened.st_mode); !fits)
            return Error{fits.error()};
        if (Status blocking = clearNonBlocking(file.fd(), path); !blocking)
            return Error{blocking.error()};
        return file;
    }
    return Error{QStringLiteral("Cannot %1 %2: it kept changing into a link while it was opened.").arg(verb, path)};
}

} // namespace

Result<FileHandle> openTrustedForReading(const QString& path, qint64* size)
{
    Result<FileHandle> file = openTrusted(path, O_RDONLY, QStringLiteral("read"), [&path](mode_t mode) -> Status {
        if (S_ISREG(mode))
            return {};
        return Error{QStringLiteral("Cannot read %1: it is %2, not a regular file.").arg(path, kindWords(mode))};
    });
    if (file && size) {
        struct stat info {};
        *size = ::fstat(file->fd(), &info) == 0 ? qint64(info.st_size) : 0;
    }
    return file;
}

Result<FileHandle> openTrustedForWriting(const QString& path)
{
    Result<FileHandle> file = openTrusted(path, O_WRONLY | O_CREAT, QStringLiteral("write"), [&path](mode_t mode) -> Status {
        if (!S_ISDIR(mode))
            return {};
        return Error{QStringLiteral("Cannot write %1: it is a folder.").arg(path)};
    });
    if (!file)
        return file;
    struct stat info {};
    // Cut only once it is known to be a regular file: a device is written as it is.
    if (::fstat(file->fd(), &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(file->fd(), 0) != 0)
        return Error{QStringLiteral("Cannot write %1: %2").arg(path, systemErrorText(errno))};
    return file;
}

} // namespace quill
