// The parts of FileOps.h that are the same on every system; the calls that
// are not (linking, renaming, deleting) are in FileOps.cpp and FileOpsWindows.cpp.

#include "core/exchange/FileOps.h"

#include "core/pix/FileIo.h"
#include "core/pix/SystemFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>

#include <algorithm>
#include <functional>

namespace quill {

namespace {

FileOps*& installed()
{
    static FileOps real;
    static FileOps* ops = &real;
    return ops;
}

} // namespace

FileOps& FileOps::system()
{
    return *installed();
}

void FileOps::installSystem(FileOps& ops)
{
    installed() = &ops;
}

bool FileOps::exists(const QString& path) const
{
    return factsAt(path).has_value();
}

Result<FileBytes> FileOps::readFile(const QString& path, Links links)
{
    return FileBytes::open(path, kMaxWholeFileBytes, links);
}

Result<TempFile> FileOps::createTemp(const QString& target)
{
    return createTempBeside(target);
}

Status FileOps::writeSynced(const TempFile& temp, const FilePieces& pieces, const WrittenPiece& written)
{
    const Status wrote = writeAllPieces(temp.handle.fd(), temp.path, pieces, written);
    if (!wrote)
        return wrote;
    return syncToDisk(temp.handle, temp.path);
}

Status FileOps::writeStreamedSynced(const TempFile& temp, const ContentStream& content)
{
    if (Status written = content([&](const FilePieces& pieces) { return writeAllPieces(temp.handle, temp.path, pieces); }); !written)
        return written;
    return syncToDisk(temp.handle, temp.path);
}

namespace {

Result<TempFile> stageWith(FileOps& ops, const QString& target, const std::optional<FileFacts>& like,
                           const std::function<Status(const TempFile&)>& write)
{
    Result<TempFile> temp = ops.createTemp(target);
    if (!temp)
        return temp;
    // Before the bytes go in: a file only its owner may read is never, even
    // for a moment, a new file anyone may read.
    if (like)
        giveOwnerAndMode(temp->handle, *like);
    if (Status written = write(temp.value()); !written) {
        if (stillNamed(temp->handle, temp->path))
            static_cast<void>(ops.remove(temp->path));
        return written.failure();
    }
    return temp;
}

} // namespace

Result<TempFile> stageFile(FileOps& ops, const QString& target, const FilePieces& pieces, const std::optional<FileFacts>& like,
                           const WrittenPiece& written)
{
    return stageWith(ops, target, like, [&](const TempFile& temp) { return ops.writeSynced(temp, pieces, written); });
}

Result<TempFile> stageStreamed(FileOps& ops, const QString& target, const ContentStream& content,
                               const std::optional<FileFacts>& like)
{
    return stageWith(ops, target, like, [&](const TempFile& temp) { return ops.writeStreamedSynced(temp, content); });
}

Status commitFile(FileOps& ops, TempFile& staged, const QString& target)
{
    // What another user put under the name is theirs: neither renamed into
    // the place of `target` nor removed.
    if (!stillNamed(staged.handle, staged.path))
        return Error{QStringLiteral("Cannot put %1 in the place of %2: it was replaced by another program while it was written.")
                         .arg(staged.path, target)};
    Status renamed = ops.rename(staged.path, target);
    if (!renamed)
        static_cast<void>(ops.remove(staged.path));
    staged.handle = FileHandle();
    return renamed;
}

Status replaceFile(FileOps& ops, const QString& path, QByteArrayView bytes)
{
    const std::optional<FileFacts> old = factsAt(path);
    Result<TempFile> staged = stageFile(ops, path, {bytes}, old && old->isFile() ? old : std::nullopt);
    if (!staged)
        return staged.failure();
    return commitFile(ops, staged.value(), path);
}

namespace {

bool isLowerHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

// Whether `name` is what createTempBeside calls a temporary file for a file
// named `target`: "." target "." eight lower-case hex digits ".tmp".
bool isTempNameOf(QStringView name, QStringView target)
{
    constexpr qsizetype kTagLength = 8;
    const QStringView ending = u".tmp";
    if (name.size() != 1 + target.size() + 1 + kTagLength + ending.size() || !name.startsWith(u'.') || !name.endsWith(ending))
        return false;
    if (name.sliced(1, target.size()) != target || name[1 + target.size()] != u'.')
        return false;
    const QStringView tag = name.sliced(1 + target.size() + 1, kTagLength);
    return std::all_of(tag.begin(), tag.end(), isLowerHexDigit);
}

} // namespace

void removeStaleTemps(FileOps& ops, const QStringList& targets)
{
    if (targets.isEmpty())
        return;
    QStringList names;
    for (const QString& target : targets)
        names.append(QFileInfo(target).fileName());
    // One listing for all, unsorted: a game's folder holds hundreds of files.
    const QDir folder = QFileInfo(targets.first()).absoluteDir();
    QDirIterator entries(folder.path(), QDir::Files | QDir::Hidden);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        if (std::any_of(names.cbegin(), names.cend(), [&](const QString& target) { return isTempNameOf(name, target); }))
            static_cast<void>(ops.remove(folder.filePath(name)));
    }
}

} // namespace quill
