// The Windows side of SystemFiles.h: wide-character calls on the system's
// handles, each held by a CRT descriptor so that FileHandle and QFile work
// as they do on POSIX.

#include "core/pix/SystemFiles.h"

#include "core/pix/WindowsFiles.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

#include <io.h>

namespace quill {

using namespace windows;

namespace {

Result<FileHandle> adopted(HANDLE handle, const QString& what, const QString& path)
{
    if (handle == INVALID_HANDLE_VALUE)
        return failure(what, path, ::GetLastError());
    return adopt(handle, path);
}

// A folder, a device or a pipe opened under a file's name.
QString kindWords(HANDLE handle)
{
    const DWORD type = ::GetFileType(handle);
    if (type == FILE_TYPE_CHAR)
        return QStringLiteral("a device");
    if (type == FILE_TYPE_PIPE)
        return QStringLiteral("a pipe");
    return QStringLiteral("not a file");
}

bool isPlainFile(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool isLinkTag(DWORD tag)
{
    return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

// A symbolic link or a junction at the name itself.
bool isLinkItself(const QString& path)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(widePath(path).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    ::FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && isLinkTag(found.dwReserved0);
}

bool isLinkOpened(HANDLE handle)
{
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
           (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && isLinkTag(tag.ReparseTag);
}

} // namespace

void closeDescriptor(int fd)
{
    ::_close(fd);
}

FileKind fileKind(const QString& path)
{
    if (isReservedDeviceName(path))
        return FileKind::Other;
    const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FileKind::Missing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return FileKind::Folder;
    return (attributes & FILE_ATTRIBUTE_DEVICE) ? FileKind::Other : FileKind::Regular;
}

QString specialFileWords(const QString& path)
{
    return isReservedDeviceName(path) ? QStringLiteral("a device") : QStringLiteral("not a file");
}

Status checkNotADeviceName(const QString& path)
{
    if (!isReservedDeviceName(path))
        return {};
    return Error::refused(QStringLiteral("Cannot use %1: %2 is the name of a device on Windows, not of a file.")
                     .arg(path, QFileInfo(path).fileName()));
}

bool isRegularFile(int fd)
{
    const HANDLE handle = handleOf(fd);
    return handle != INVALID_HANDLE_VALUE && isPlainFile(handle);
}

Result<FileHandle> openRegularForReading(const QString& path, qint64* size, Links links)
{
    if (links == Links::Refused && isLinkItself(path))
        return Error::refused(QStringLiteral("Cannot read %1: it is a link, which is not followed there.").arg(path));
    // Looked at before it is opened: opening a device can have effects of its own.
    const FileKind kind = fileKind(path);
    if (kind == FileKind::Folder)
        return Error::refused(QStringLiteral("Cannot read %1: it is a folder, not a file.").arg(path));
    if (kind == FileKind::Other)
        return Error::refused(QStringLiteral("Cannot read %1: it is %2, not a regular file.").arg(path, specialFileWords(path)));
    const DWORD noFollow = links == Links::Refused ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    Result<FileHandle> file = adopted(openExisting(path, GENERIC_READ, FILE_ATTRIBUTE_NORMAL | noFollow), QStringLiteral("Cannot open"), path);
    if (!file)
        return file;
    // Checked again on what was opened, in case the name changed hands meanwhile.
    const HANDLE handle = handleOf(file.value());
    if (!isPlainFile(handle))
        return Error::refused(QStringLiteral("Cannot read %1: it is %2, not a regular file.").arg(path, kindWords(handle)));
    if (links == Links::Refused && isLinkOpened(handle))
        return Error::refused(QStringLiteral("Cannot read %1: it is a link, which is not followed there.").arg(path));
    LARGE_INTEGER length{};
    if (!::GetFileSizeEx(handle, &length))
        return failure(QStringLiteral("Cannot read"), path, ::GetLastError());
    if (size)
        *size = qint64(length.QuadPart);
    return file;
}

Result<qint64> readSome(const FileHandle& file, const QString& path, char* into, qint64 room)
{
    DWORD got = 0;
    // One call reads at most what a DWORD counts.
    if (!::ReadFile(handleOf(file), into, DWORD(std::min(room, qint64(1) << 30)), &got, nullptr))
        return failure(QStringLiteral("Cannot read"), path, ::GetLastError());
    return qint64(got);
}

namespace {

Result<qint64> readAtOffsets(HANDLE handle, const QString& path, char* into, qint64 offset, qint64 length)
{
    qint64 held = 0;
    while (held < length) {
        OVERLAPPED at{};
        const quint64 from = quint64(offset + held);
        at.Offset = DWORD(from & 0xffffffffu);
        at.OffsetHigh = DWORD(from >> 32);
        const DWORD step = DWORD(std::min<qint64>(length - held, qint64(1) << 30));
        DWORD got = 0;
        if (!::ReadFile(handle, into + held, step, &got, &at)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF)
                break;
            return failure(QStringLiteral("Cannot read"), path, error);
        }
        if (got == 0)
            break;
        held += got;
    }
    return held;
}

} // namespace

// A read at an offset moves the position of a handle opened for plain
// reads; it is put back after.
Result<qint64> readFullyAt(const FileHandle& file, const QString& path, char* into, qint64 offset, qint64 length)
{
    const HANDLE handle = handleOf(file);
    LARGE_INTEGER was{};
    const LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(handle, zero, &was, FILE_CURRENT))
        return failure(QStringLiteral("Cannot read"), path, ::GetLastError());
    const Result<qint64> held = readAtOffsets(handle, path, into, offset, length);
    ::SetFilePointerEx(handle, was, nullptr, FILE_BEGIN);
    return held;
}

Status seekTo(const FileHandle& file, const QString& path, qint64 offset)
{
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    if (!::SetFilePointerEx(handleOf(file), to, nullptr, FILE_BEGIN))
        return failure(QStringLiteral("Cannot read"), path, ::GetLastError());
    return {};
}

Result<TempFile> createTempBeside(const QString& target)
{
    const QFileInfo info(target);
    for (int attempt = 0;; ++attempt) {
        const quint32 tag = QRandomGenerator::global()->generate();
        const QString path = QStringLiteral("%1/.%2.%3.tmp").arg(info.absolutePath(), info.fileName()).arg(tag, 8, 16, QLatin1Char('0'));
        const HANDLE handle = ::CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            Result<FileHandle> file = adopt(handle, path);
            if (!file)
                return file.failure();
            return TempFile{path, std::move(file).value()};
        }
        const DWORD error = ::GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 15)
            return Error::system(QStringLiteral("Cannot create a temporary file beside %1: %2").arg(target, errorText(error)), errnoOf(error));
    }
}

Result<FileHandle> openSpecialForWriting(const QString& path)
{
    return adopted(openExisting(path, GENERIC_WRITE), QStringLiteral("Cannot write"), path);
}

// No mapping here (Windows would keep a mapped file from being replaced), so
// there are no pages to ask for or to give back.
void mapInForReading(QByteArrayView) {}
void mapInForWriting(QByteArrayView) {}
void releaseMappedPages(QByteArrayView) {}

// Left to the system: NTFS claims room for a growing file in large runs of
// its own, and no disk here could show that asking first pays.
void reserveRoom(int, qint64) {}

Status writeAllPieces(int fd, const QString& path, const FilePieces& pieces)
{
    const HANDLE handle = handleOf(fd);
    for (QByteArrayView piece : pieces) {
        while (!piece.isEmpty()) {
            const DWORD step = DWORD(std::min<qsizetype>(piece.size(), qsizetype(1) << 30));
            DWORD wrote = 0;
            if (!::WriteFile(handle, piece.data(), step, &wrote, nullptr))
                return failure(QStringLiteral("Cannot write"), path, ::GetLastError());
            if (wrote == 0)
                return failure(QStringLiteral("Cannot write"), path, ERROR_DISK_FULL);
            piece = piece.sliced(wrote);
        }
    }
    return {};
}

// Nothing here is mapped, so nothing waits to be handed back: the pieces go
// out as one write and are told of after.
Status writeAllPieces(int fd, const QString& path, const FilePieces& pieces, const WrittenPiece& written)
{
    if (Status done = writeAllPieces(fd, path, pieces); !done || !written)
        return done;
    for (const QByteArrayView piece : pieces)
        written(piece);
    return {};
}

Status syncToDisk(const FileHandle& file, const QString& path)
{
    if (!::FlushFileBuffers(handleOf(file)))
        return failure(QStringLiteral("Cannot write to the disk"), path, ::GetLastError());
    return {};
}

// A folder has nothing to flush here: MOVEFILE_WRITE_THROUGH already waits
// for a rename to reach the disk.
void syncFolderOf(const QString&) {}

bool sameFile(const QString& a, const QString& b)
{
    const HANDLE first = openExisting(a, 0, FILE_FLAG_BACKUP_SEMANTICS);
    const HANDLE second = openExisting(b, 0, FILE_FLAG_BACKUP_SEMANTICS);
    BY_HANDLE_FILE_INFORMATION one{};
    BY_HANDLE_FILE_INFORMATION two{};
    const bool same = first != INVALID_HANDLE_VALUE && second != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(first, &one) &&
                      ::GetFileInformationByHandle(second, &two) && one.dwVolumeSerialNumber == two.dwVolumeSerialNumber &&
                      one.nFileIndexHigh == two.nFileIndexHigh && one.nFileIndexLow == two.nFileIndexLow;
    if (first != INVALID_HANDLE_VALUE)
        ::CloseHandle(first);
    if (second != INVALID_HANDLE_VALUE)
        ::CloseHandle(second);
    return same;
}

} // namespace quill
