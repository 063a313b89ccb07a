/*
 * Replaces a file by writing the new bytes to a temporary file beside it, syncing them to the disk
 * and renaming that file over the target, so the old content stands until the new is whole.
 * stageFile does the first part and commitFile the rename; a caller can put steps of its own
 * between them, while replaceFile runs both in a row. These functions reach the disk only through
 * the FileOps they are given, and when the write or the rename fails they try to delete the
 * temporary file.
 */
#include "exchange/FileOps.h"

#include "pix/FileIo.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <filesystem>
#include <system_error>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quill {

namespace {

// QFile::flush only hands the bytes to the system; this waits for the disk.
bool syncToDisk(QFile& file)
{
#if defined(Q_OS_WIN)
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// Reads errno as it stands, so it has to come after the failed call before another one overwrites
// the value.
QString systemError()
{
    return QString::fromStdString(std::generic_category().message(errno));
}

} // namespace

FileOps& FileOps::system()
{
    static FileOps ops;
    return ops;
}

bool FileOps::exists(const QString& path) const
{
    return QFileInfo(path).isFile();
}

Result<QByteArray> FileOps::readAll(const QString& path)
{
    return readWholeFile(path);
}

Result<QString> FileOps::createTemp(const QString& target)
{
    const QFileInfo info(target);
    QFile file;
    for (int attempt = 0; attempt < 16 && !file.isOpen(); ++attempt) {
        const quint32 tag = QRandomGenerator::global()->generate();
        // The tag is padded to eight hex digits: for A.PIX and tag 0x1f2e the name is
        // .A.PIX.00001f2e.tmp, in the target's own folder so that the later rename stays within
        // it.
        file.setFileName(QStringLiteral("%1/.%2.%3.tmp").arg(info.absolutePath(), info.fileName()).arg(tag, 8, 16, QLatin1Char('0')));
        // NewOnly makes the open fail on a name already taken, so no existing file is emptied; the
        // loop then draws another tag, 16 tries in all.
        static_cast<void>(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    }
    if (!file.isOpen())
        return Error{QStringLiteral("Cannot create a temporary file beside %1: %2").arg(target, file.errorString())};
    file.close();
    // The replacement should be as readable to others as the file it replaces,
    // and stay writable for the steps that follow.
    if (info.isFile())
        static_cast<void>(QFile::setPermissions(file.fileName(), info.permissions() | QFileDevice::WriteOwner));
    return file.fileName();
}

Status FileOps::writeSynced(const QString& path, QByteArrayView bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Error{QStringLiteral("Cannot open %1 for writing: %2").arg(path, file.errorString())};
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush())
        return Error{QStringLiteral("Cannot write %1: %2").arg(path, file.errorString())};
    if (!syncToDisk(file))
        return Error{QStringLiteral("Cannot write %1 to the disk: %2").arg(path, systemError())};
    file.close();
    // close() returns nothing, so a failure while closing shows only in error().
    if (file.error() != QFileDevice::NoError)
        return Error{QStringLiteral("Cannot write %1: %2").arg(path, file.errorString())};
    return {};
}

Status FileOps::rename(const QString& from, const QString& to)
{
    // std::filesystem replaces an existing target in one step on every
    // system; QFile::rename refuses to.
    std::error_code error;
    std::filesystem::rename(from.toStdU16String(), to.toStdU16String(), error);
    if (error)
        return Error{QStringLiteral("Cannot put %1 in the place of %2: %3").arg(from, to, QString::fromStdString(error.message()))};
    return {};
}

Status FileOps::remove(const QString& path)
{
    QFile file(path);
    // A file that is already gone counts as deleted, so cleanup may ask again.
    if (!file.exists() || file.remove())
        return {};
    return Error{QStringLiteral("Cannot delete %1: %2").arg(path, file.errorString())};
}

Result<QString> stageFile(FileOps& ops, const QString& target, QByteArrayView bytes)
{
    Result<QString> temp = ops.createTemp(target);
    if (!temp)
        return temp;
    // The caller gets the reason the write failed, even if the deletion fails too.
    if (Status written = ops.writeSynced(temp.value(), bytes); !written) {
        static_cast<void>(ops.remove(temp.value()));
        return Error{written.error()};
    }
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
    Result<QString> staged = stageFile(ops, path, bytes);
    if (!staged)
        return Error{staged.error()};
    return commitFile(ops, staged.value(), path);
}

// The source is read whole into memory before the target is touched. An existing target keeps its
// own permissions; those of the source are not carried over.
Status copyFile(FileOps& ops, const QString& from, const QString& to)
{
    Result<QByteArray> bytes = ops.readAll(from);
    if (!bytes)
        return Error{bytes.error()};
    return replaceFile(ops, to, bytes.value());
}

} // namespace quill
