#pragma once

#include "core/pix/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quill {

// The file calls the readers and writers share, on POSIX descriptors, so that
// a failure is described by the system's own reason (no space left,
// permission denied) and nothing ever blocks on a FIFO.

// The longest file name most file systems take, in bytes.
inline constexpr int kMaxFileNameBytes = 255;
// What a temporary name adds to the name of the file it will replace:
// "." before it and ".xxxxxxxx.tmp" after it.
inline constexpr int kTempNameExtraBytes = 14;

// The system's description of an errno value.
QString systemErrorText(int error);
// "<what> <path>: <the system's words for error>", an Error of kind System.
Error systemError(const QString& what, const QString& path, int error);

// Closes a descriptor the way the system's runtime wants it closed.
void closeDescriptor(int fd);

// An open descriptor, closed when the handle goes.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : m_fd(fd) {}
    FileHandle(FileHandle&& other) noexcept : m_fd(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    int fd() const { return m_fd; }
    int release();

private:
    int m_fd = -1;
};

enum class FileKind { Missing, Regular, Folder, Other };

// What a path names, following links; a link to nothing is Missing.
FileKind fileKind(const QString& path);

// The words for a kind of file that is neither regular nor a folder: "a
// device", "a pipe (FIFO)", "a socket".
QString specialFileWords(const QString& path);

// Refuses a name the system keeps for a device in every folder (Windows'
// CON, NUL, COM1, with any extension) as the name of a file to read or
// write: a picture sent to LPT1 would go to a printer. Every name passes on
// POSIX, where a device is a file of its own and is looked at as such.
Status checkNotADeviceName(const QString& path);

// Whether `fd` is open on a regular file (not a device, a pipe or a socket).
bool isRegularFile(int fd);

// Whether a link at the name itself is followed: a name the user gave may be
// one, a name the program derives in the user's folder (a backup) never is.
enum class Links { Followed, Refused };

// Opens an existing regular file for reading. The open never waits (a FIFO
// would wait for a writer), and anything but a regular file is refused.
// `size` is set to the file's size at the time of opening.
Result<FileHandle> openRegularForReading(const QString& path, qint64* size = nullptr, Links links = Links::Followed);

// Reads from the file until its end or until `limit` bytes are in, whichever
// comes first. `expectedSize` is the size told at opening, with the file at
// its start: it sizes the buffer, and a large file's first `expectedSize`
// bytes are read from offset 0 in pieces at once.
Result<QByteArray> readAtMost(const FileHandle& file, const QString& path, qint64 expectedSize, qint64 limit);
// One read of at most `room` bytes at the file's position; 0 at its end.
Result<qint64> readSome(const FileHandle& file, const QString& path, char* into, qint64 room);

// Up to `length` bytes of the file from `offset` on, without moving its
// position; fewer only where the file ends first.
Result<QByteArray> readAt(const FileHandle& file, const QString& path, qint64 offset, qint64 length);
// The same into `into`, giving how many came. Several threads may read one
// file so at once; the file's position after them is then not said.
Result<qint64> readFullyAt(const FileHandle& file, const QString& path, char* into, qint64 offset, qint64 length);
// Where the next readSome begins.
Status seekTo(const FileHandle& file, const QString& path, qint64 offset);

// A new, empty file beside `target` whose name no other file has:
// ".NAME.xxxxxxxx.tmp", so a file cut short by a crash can be recognised
// later. New files get the usual permissions under the umask. The file is
// made here and only here: never through a link, never one that was there.
struct TempFile {
    QString path;
    FileHandle handle;
};
Result<TempFile> createTempBeside(const QString& target);

// Opens an existing file that is not a regular file (a device, a FIFO with a
// reader) for writing into it as it is. Never waits for a reader, and never
// through a link: callers pass the file a link leads to.
Result<FileHandle> openSpecialForWriting(const QString& path);

Status writeAll(const FileHandle& file, const QString& path, QByteArrayView bytes);

// A temporary file, written whole, given the name `path` in one step in the
// place of the file there; its handle may be closed on the way.
Status moveTempOver(TempFile& temp, const QString& path);
// Why a temporary file is left alone: something else is under its name now.
Error replacedMeanwhile(const QString& path, const QString& temp);

// A file's content in stretches that lie apart in memory (the unchanged parts
// of a file as read, and the new bytes between them), written one after the
// other without first being joined in one buffer.
using FilePieces = QList<QByteArrayView>;
// Buffers from this size on are worth a mapping-in hint: for each smaller
// one the call would cost more than the faults it saves.
inline constexpr qsizetype kMapInAtLeast = 64 * 1024;
// Asks the system to map in the pages under `bytes` at once. A write copies
// from memory with page faults held off: a page of a file's mapping not yet
// mapped in cuts the copy short, the rest of the new page is cleared and the
// copy starts again, page after page. Only a hint; memory stays as it is.
void mapInForReading(QByteArrayView bytes);
// The same for memory about to be written: a large new buffer is otherwise
// given its pages one fault at a time as the read fills it.
void mapInForWriting(QByteArrayView bytes);
// Hands the pages under `bytes` back to the system. Only for a shared mapping
// of a file, whose pages come back from the file on use; memory of its own
// would be lost.
void releaseMappedPages(QByteArrayView bytes);
// Writes from this size on first reserve their room on the disk.
inline constexpr qint64 kReserveAtLeast = 256 * 1024;
// Asks the file system to set aside `bytes` from the file's position on,
// without changing the file's size, so a large write finds its blocks
// already there instead of claiming them a block at a time. Only a hint: a
// file system without it, or a pipe, writes as before, and a disk too full
// for it says so at the write.
void reserveRoom(int fd, qint64 bytes);
Status writeAllPieces(int fd, const QString& path, const FilePieces& pieces);
inline Status writeAllPieces(const FileHandle& file, const QString& path, const FilePieces& pieces)
{
    return writeAllPieces(file.fd(), path, pieces);
}
// Told of each piece, or part of one, once it has been written.
using WrittenPiece = std::function<void(QByteArrayView piece)>;
// What writeAllPieces with a hand-back writes at a time.
inline constexpr qsizetype kWriteStretch = 256 * 1024;
// The bytes from `at` to the next address that is a multiple of
// kWriteStretch. A mapping cut there is cut where the system's read-around
// (64 KiB) is, so reading one stretch maps in no page of the one before it,
// handed back already, which would then stay.
inline qsizetype bytesToStretchEnd(const char* at)
{
    return kWriteStretch - qsizetype(reinterpret_cast<quintptr>(at) % kWriteStretch);
}
// writeAllPieces a stretch of at most kWriteStretch bytes at a time, telling
// `written` of what each stretch held once it is written: pages of a mapping
// that `written` hands back then never add up to more than one stretch,
// however large the file. Without `written`, the plain writeAllPieces.
Status writeAllPieces(int fd, const QString& path, const FilePieces& pieces, const WrittenPiece& written);
// Waits until the disk holds what was written.
Status syncToDisk(const FileHandle& file, const QString& path);

// Makes a rename or a new name in the folder of `path` survive a power cut.
// Best effort: the rename itself has already happened.
void syncFolderOf(const QString& path);

// Whether two paths name one file (the same inode on the same device).
bool sameFile(const QString& a, const QString& b);

// The path a link points to, through any chain of links; the path itself
// when it is not a link or when its target does not exist.
QString resolvedLink(const QString& path);

} // namespace quill
