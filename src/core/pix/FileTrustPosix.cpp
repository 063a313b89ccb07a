// The POSIX side of FileTrust.h.
#include "core/pix/FileTrust.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <optional>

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

Result<QString> linkText(const QString& link)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), target.data(), size_t(target.size()));
    if (length < 0 || length >= target.size())
        return systemError(QStringLiteral("Cannot follow the link"), link, length < 0 ? errno : ENAMETOOLONG);
    return QFile::decodeName(target.left(length));
}


QStringList componentsOf(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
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

// The system's rule for links in shared folders (fs.protected_symlinks),
// applied whether or not the system itself has it on.
bool mayFollowLink(const QString& folderPath, uint linkOwner)
{
    struct stat folder {};
    if (::stat(QFile::encodeName(folderPath).constData(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || linkOwner == uint(::geteuid()) || linkOwner == uint(folder.st_uid);
}

bool ownedByTrustedUser(const FileFacts& file, const std::optional<FileFacts>& beside)
{
    return file.owner == 0 || file.owner == uint(::geteuid()) || (beside && file.owner == beside->owner);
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

namespace {

// Where a walk of `pending` from the folder `at` ends: the real place it
// names, with every link on the way judged; nothing when a name on the way
// is not there (the rest is made, or fails, as it is).
// `links` counts the links followed so far, on the way to `at` too.
Result<std::optional<QString>> walkJudged(const QString& path, QString at, QStringList pending, int& links)
{
    // Walked a name at a time, as the system walks a path: a link anywhere
    // in it counts, and what a link holds is walked in its place.
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            at = QFileInfo(at).path();
            continue;
        }
        const QString next = joined(at, name);
        struct stat info {};
        if (::lstat(QFile::encodeName(next).constData(), &info) != 0)
            return std::optional<QString>();
        if (!S_ISLNK(info.st_mode)) {
            at = next;
            continue;
        }
        if (++links > kMaxLinkChain)
            return Error{QStringLiteral("Cannot write %1: it goes through more than %2 links.").arg(path).arg(kMaxLinkChain)};
        if (!mayFollowLink(at, uint(info.st_uid)))
            return Error{QStringLiteral("Cannot write %1: %2 is a link that another user made in a folder anyone may write in, "
                                        "so it is not followed. Delete it or choose another name.")
                             .arg(path, next)};
        Result<QString> text = linkText(next);
        if (!text)
            return text.failure();
        if (text->startsWith(QLatin1Char('/')))
            at = QStringLiteral("/");
        pending = componentsOf(text.value()) + pending;
    }
    return std::optional<QString>(at);
}

} // namespace

Status checkLinkMayBeFollowed(const QString& path)
{
    // From the root, which is never a link itself.
    int links = 0;
    const Result<std::optional<QString>> walked =
        walkJudged(path, QStringLiteral("/"), componentsOf(QFileInfo(path).absoluteFilePath()), links);
    return walked ? Status{} : Status{walked.failure()};
}

namespace {

// Where the folder of `path` really lies, its links judged once per folder;
// nothing when it is not there (nothing to follow, and nothing to remember).
Result<std::optional<FolderVerdicts::Place>> judgedFolder(const QString& path, FolderVerdicts& folders)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (std::optional<FolderVerdicts::Place> known = folders.find(folder))
        return known;
    FolderVerdicts::Place place;
    const Result<std::optional<QString>> walked = walkJudged(path, QStringLiteral("/"), componentsOf(folder), place.links);
    if (!walked)
        return walked.failure();
    if (!walked.value())
        return std::optional<FolderVerdicts::Place>();
    place.real = *walked.value();
    folders.remember(folder, place);
    return std::optional<FolderVerdicts::Place>(place);
}

} // namespace

Status checkFolderLinksMayBeFollowed(const QString& path, FolderVerdicts& folders)
{
    const Result<std::optional<FolderVerdicts::Place>> folder = judgedFolder(path, folders);
    return folder ? Status{} : Status{folder.failure()};
}

Status checkLinkMayBeFollowed(const QString& path, FolderVerdicts& folders)
{
    const Result<std::optional<FolderVerdicts::Place>> folder = judgedFolder(path, folders);
    if (!folder)
        return folder.failure();
    if (!folder.value())
        return {};
    // The file's own name is judged every time, from where its folder lies.
    int links = folder.value()->links;
    const Result<std::optional<QString>> walked = walkJudged(path, folder.value()->real, {QFileInfo(path).fileName()}, links);
    return walked ? Status{} : Status{walked.failure()};
}

} // namespace quill
