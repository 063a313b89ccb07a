// The POSIX side of FileTrust.h.
#include "core/pix/FileTrust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>

#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

// The most links the system itself follows in one path.
constexpr int kMaxLinkChain = 40;

FileFacts factsFrom(const struct stat& info)
{
    FileFacts facts;
    if (S_ISREG(info.st_mode))
        facts.kind = FileFacts::Kind::File;
    else if (S_ISLNK(info.st_mode))
        facts.kind = FileFacts::Kind::Link;
    else if (S_ISDIR(info.st_mode))
        facts.kind = FileFacts::Kind::Folder;
    else if (S_ISFIFO(info.st_mode))
        facts.kind = FileFacts::Kind::Pipe;
    else if (S_ISSOCK(info.st_mode))
        facts.kind = FileFacts::Kind::Socket;
    else
        facts.kind = FileFacts::Kind::Device;
    facts.names = int(info.st_nlink);
    facts.device = quint64(info.st_dev);
    facts.inode = quint64(info.st_ino);
    facts.owner = uint(info.st_uid);
    facts.group = uint(info.st_gid);
    facts.permissions = uint(info.st_mode & 07777);
    return facts;
}

Result<QString> linkTarget(const QString& link)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), target.data(), size_t(target.size()));
    if (length < 0 || length >= target.size())
        return Error{QStringLiteral("Cannot follow the link %1: %2").arg(link, systemErrorText(length < 0 ? errno : ENAMETOOLONG))};
    const QString to = QFile::decodeName(target.left(length));
    return QDir::cleanPath(QFileInfo(to).isAbsolute() ? to : QFileInfo(link).absoluteDir().filePath(to));
}

// The system's rule for links in shared folders (fs.protected_symlinks),
// applied whether or not the system itself has it on.
bool mayFollow(const QString& link, const struct stat& linkInfo)
{
    struct stat folder {};
    if (::stat(QFile::encodeName(QFileInfo(link).absolutePath()).constData(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folder.st_uid;
}

} // namespace

std::optional<FileFacts> factsAt(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return factsFrom(info);
}

std::optional<FileFacts> factsOf(const FileHandle& file)
{
    struct stat info {};
    if (file.fd() < 0 || ::fstat(file.fd(), &info) != 0)
        return std::nullopt;
    return factsFrom(info);
}

QString wordsForFacts(const FileFacts& facts)
{
    switch (facts.kind) {
    case FileFacts::Kind::Link:
        return QStringLiteral("a link");
    case FileFacts::Kind::Folder:
        return QStringLiteral("a folder");
    case FileFacts::Kind::File:
        return facts.names > 1 ? QStringLiteral("a file with other names as well") : QStringLiteral("a file");
    case FileFacts::Kind::Device:
        return QStringLiteral("a device");
    case FileFacts::Kind::Pipe:
        return QStringLiteral("a pipe (FIFO)");
    case FileFacts::Kind::Socket:
        return QStringLiteral("a socket");
    }
    return QStringLiteral("not a file");
}

void giveOwnerAndMode(const FileHandle& file, const FileFacts& like)
{
    struct stat now {};
    if (::fstat(file.fd(), &now) != 0)
        return;
    // Only root may give a file away; anyone may pass it to a group of their own.
    if ((now.st_uid != like.owner || now.st_gid != like.group) && ::fchown(file.fd(), like.owner, like.group) != 0)
        static_cast<void>(::fchown(file.fd(), uid_t(-1), like.group));
    // After the owner: a change of owner clears the set-id bits.
    static_cast<void>(::fchmod(file.fd(), mode_t(like.permissions)));
}

bool stillNamed(const FileHandle& file, const QString& path)
{
    const std::optional<FileFacts> open = factsOf(file);
    const std::optional<FileFacts> named = factsAt(path);
    return open && named && named->isFile() && open->sameFileAs(*named);
}

Status checkLinkMayBeFollowed(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int step = 0; step < kMaxLinkChain; ++step) {
        struct stat info {};
        if (::lstat(QFile::encodeName(current).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return {};
        if (!mayFollow(current, info))
            return Error{QStringLiteral("Cannot write %1: %2 is a link that another user made in a folder anyone may write in, "
                                        "so it is not followed. Delete it or choose another name.")
                             .arg(path, current)};
        Result<QString> next = linkTarget(current);
        if (!next)
            return Error{next.error()};
        current = next.value();
    }
    return Error{QStringLiteral("Cannot write %1: it is a chain of more than %2 links.").arg(path).arg(kMaxLinkChain)};
}

} // namespace quill
