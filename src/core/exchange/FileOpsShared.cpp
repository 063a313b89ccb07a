// The parts of FileOps.h that are the same on every system; the calls that
// are not (writing, linking, renaming) are in FileOps.cpp and FileOpsWindows.cpp.

#include "core/exchange/FileOps.h"

#include "core/pix/FileIo.h"
#include "core/pix/SystemFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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
    return QFileInfo(path).isFile();
}

Result<FileBytes> FileOps::readFile(const QString& path)
{
    return FileBytes::open(path);
}

Result<QString> FileOps::createTemp(const QString& target)
{
    Result<TempFile> temp = createTempBeside(target);
    if (!temp)
        return Error{temp.error()};
    return temp->path;
}

Status FileOps::remove(const QString& path)
{
    QFile file(path);
    if (!file.exists() || file.remove())
        return {};
    return Error{QStringLiteral("Cannot delete %1: %2").arg(path, file.errorString())};
}

Result<QString> stageFile(FileOps& ops, const QString& target, const FilePieces& pieces)
{
    Result<QString> temp = ops.createTemp(target);
    if (!temp)
        return temp;
    if (Status written = ops.writeSynced(temp.value(), pieces); !written) {
        static_cast<void>(ops.remove(temp.value()));
        return Error{written.error()};
    }
    // The replacement is the user's file as before: same owner, same permissions.
    if (fileKind(target) == FileKind::Regular)
        copyOwnerAndMode(target, temp.value());
    return temp;
}

Status commitFile(FileOps& ops, const QString& staged, const QString& target)
{
    Status renamed = ops.rename(staged, target);
    if (!renamed)
        static_cast<void>(ops.remove(staged));
    return renamed;
}

Status replaceFile(FileOps& ops, const QString& path, QByteArrayView bytes)
{
    Result<QString> staged = stageFile(ops, path, {bytes});
    if (!staged)
        return Error{staged.error()};
    return commitFile(ops, staged.value(), path);
}

void removeStaleTemps(FileOps& ops, const QStringList& targets)
{
    if (targets.isEmpty())
        return;
    QStringList names;
    for (const QString& target : targets)
        names.append(QRegularExpression::escape(QFileInfo(target).fileName()));
    const QRegularExpression ours(QStringLiteral("^\\.(%1)\\.[0-9a-f]{8}\\.tmp$").arg(names.join(QLatin1Char('|'))));
    // One listing for all: a game's folder holds hundreds of files.
    const QDir folder = QFileInfo(targets.first()).absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (ours.match(name).hasMatch())
            static_cast<void>(ops.remove(folder.filePath(name)));
    }
}

Status copyFile(FileOps& ops, const QString& from, const QString& to)
{
    Result<FileBytes> bytes = ops.readFile(from);
    if (!bytes)
        return Error{bytes.error()};
    return replaceFile(ops, to, bytes->view());
}

} // namespace quill
