#include "core/pix/FileIo.h"

#include "core/pix/SystemFiles.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace quill {

namespace {

Status existsAlready(const QString& path)
{
    return Error::refused(QStringLiteral("Cannot write %1: a file of that name exists already, and it was left as it was.").arg(path));
}

// Gives the whole temporary file the new name unless the name is taken: a
// rename that refuses to replace, else a second link (both fail on a taken
// name in one step); where the file system has neither, the bytes go into a
// file created under the name exclusively. The temporary file is gone after.
Status placeWithoutReplacing(const QString& temp, const QString& path, const std::function<Status(const FileHandle&)>& writeCopy)
{
    const QByteArray from = QFile::encodeName(temp);
    const QByteArray to = QFile::encodeName(path);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return {};
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        error = ::link(from.constData(), to.constData()) == 0 ? 0 : errno;
        if (error == 0) {
            QFile::remove(temp);
            return {};
        }
    }
    QFile::remove(temp);
    if (error == EEXIST)
        return existsAlready(path);
    if (error != EPERM && error != EOPNOTSUPP && error != EINVAL && error != ENOSYS)
        return systemError(QStringLiteral("Cannot write"), path, error);
    FileHandle file(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(0666)));
    if (file.fd() < 0)
        return errno == EEXIST ? existsAlready(path) : Status{systemError(QStringLiteral("Cannot write"), path, errno)};
    Status written = writeCopy(file);
    if (written)
        written = syncToDisk(file, path);
    if (!written)
        QFile::remove(path);
    return written;
}

// The whole of a temporary file just written, through its own handle (never
// reopened by name), into `to`, a bounded piece at a time.
Status copyThrough(const FileHandle& from, const FileHandle& to, const QString& path)
{
    QByteArray piece(qsizetype(1) << 20, Qt::Uninitialized);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(from.fd(), piece.data(), size_t(piece.size()), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return systemError(QStringLiteral("Cannot write"), path, errno);
        if (got == 0)
            return {};
        if (Status written = writeAll(to, path, QByteArrayView(piece.constData(), got)); !written)
            return written;
        at += got;
    }
}

} // namespace

// A rename replaces the old file in one step, with the handle still open.
Status moveTempOver(TempFile& temp, const QString& path)
{
    if (std::rename(QFile::encodeName(temp.path).constData(), QFile::encodeName(path).constData()) == 0)
        return {};
    const int error = errno;
    return systemError(QStringLiteral("Cannot write"), path, error);
}

Status writeNewFileAtomically(const QString& path, QByteArrayView bytes)
{
    // A link on the way is followed only as the other writers follow one.
    if (Status followed = checkLinkMayBeFollowed(path); !followed)
        return followed;
    Result<TempFile> temp = createTempBeside(path);
    if (!temp)
        return temp.failure();
    Status written = writeAll(temp->handle, path, bytes);
    if (written)
        written = syncToDisk(temp->handle, path);
    if (written && !stillNamed(temp->handle, temp->path))
        return replacedMeanwhile(path, temp->path); // what is there now is not ours to remove
    temp->handle = FileHandle();
    if (!written) {
        QFile::remove(temp->path);
        return written;
    }
    written = placeWithoutReplacing(temp->path, path, [&](const FileHandle& file) { return writeAll(file, path, bytes); });
    if (written)
        syncFolderOf(path);
    return written;
}

Status writeNewFileStreamed(const QString& path, const ContentStream& content)
{
    if (Status followed = checkLinkMayBeFollowed(path); !followed)
        return followed;
    Result<TempFile> temp = createTempBeside(path);
    if (!temp)
        return temp.failure();
    Status written = content([&](const FilePieces& pieces) { return writeAllPieces(temp->handle, path, pieces); });
    if (written)
        written = syncToDisk(temp->handle, path);
    if (written && !stillNamed(temp->handle, temp->path))
        return replacedMeanwhile(path, temp->path); // what is there now is not ours to remove
    if (!written) {
        temp->handle = FileHandle();
        QFile::remove(temp->path);
        return written;
    }
    // Kept open until the file has its name: a copy, where neither a rename
    // nor a link can be had, is read back through it.
    written = placeWithoutReplacing(temp->path, path, [&](const FileHandle& file) { return copyThrough(temp->handle, file, path); });
    temp->handle = FileHandle();
    if (written)
        syncFolderOf(path);
    return written;
}

bool FileBytes::mapWhole(FileHandle& handle, qint64 size)
{
    if (size <= 0)
        return false;
    m_file = std::make_unique<QFile>();
    if (m_file->open(handle.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        if (const uchar* data = m_file->map(0, size)) {
            m_mapped = reinterpret_cast<const char*>(data);
            m_size = qsizetype(size);
            m_handle = std::move(handle);
            return true;
        }
    }
    m_file.reset();
    return false;
}

bool FileBytes::systemMaps()
{
    return true;
}

bool FileBytes::cutShortSince() const
{
    struct stat now {};
    return m_mapped && ::fstat(m_handle.fd(), &now) == 0 && now.st_size < m_size;
}

} // namespace quill
