/*
 * Carries out the file work of readers and writers through POSIX and Linux calls, giving failures
 * back as a Status or Result with the errno. A read begins with openRegularForReading, whose
 * handle the reading functions take. A replacement begins with createTempBeside, gets its content
 * from writeAllPieces and is made durable by syncToDisk; syncFolderOf does the same for a name in
 * its folder. Page advice and reserved room only save time, so their failures are ignored and the
 * real read or write reports the trouble.
 */
#include "core/pix/SystemFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace quill {

namespace {

#ifdef IOV_MAX
// writev refuses a call with more pieces than this, so writeGathered splits longer lists.
constexpr size_t kMaxPiecesPerWrite = IOV_MAX;
#else
constexpr size_t kMaxPiecesPerWrite = 16; // the least POSIX allows
#endif

QByteArray nativeName(const QString& path)
{
    return QFile::encodeName(path);
}

// Retries a call the delivery of a signal interrupted.
template <typename Call>
auto retried(Call call)
{
    // The call is run again from the start, so it must be one that may be repeated. On failure
    // errno is still the call's own, and callers read it before doing anything else.
    decltype(call()) result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

QString wordsFor(mode_t mode)
{
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe (FIFO)");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a file");
}

// O_NONBLOCK is wanted only while opening. Left on, a later read or write on a pipe could fail
// with EAGAIN instead of waiting. The other flags are read first so that they stay as they were.
Status clearNonBlocking(int fd, const QString& path)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        return systemError(QStringLiteral("Cannot open"), path, errno);
    return {};
}

} // namespace

// Not run through retried: Linux frees the descriptor even when close is interrupted, and a second
// close could hit one another thread has just been given.
void closeDescriptor(int fd)
{
    ::close(fd);
}

FileKind fileKind(const QString& path)
{
    struct stat info {};
    // Any failure of stat counts as Missing, a folder that may not be searched included.
    // openRegularForReading goes on to open in that case, which yields the precise errno.
    if (::stat(nativeName(path).constData(), &info) != 0)
        return FileKind::Missing;
    if (S_ISREG(info.st_mode))
        return FileKind::Regular;
    return S_ISDIR(info.st_mode) ? FileKind::Folder : FileKind::Other;
}

QString specialFileWords(const QString& path)
{
    struct stat info {};
    // The name is looked up afresh, so it may be gone since the caller's own check; the general
    // words then serve.
    if (::stat(nativeName(path).constData(), &info) != 0)
        return QStringLiteral("not a file");
    return wordsFor(info.st_mode);
}

Status checkNotADeviceName(const QString&)
{
    return {};
}

bool isRegularFile(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

Result<FileHandle> openRegularForReading(const QString& path, qint64* size, Links links)
{
    const QByteArray name = nativeName(path);
    // lstat looks at the link itself, where stat would look at its target. This check gives the
    // clear message; O_NOFOLLOW below still makes the open fail if a link takes the name in
    // between.
    if (links == Links::Refused) {
        struct stat named {};
        if (::lstat(name.constData(), &named) == 0 && S_ISLNK(named.st_mode))
            return Error::refused(QStringLiteral("Cannot read %1: it is a link, which is not followed there.").arg(path));
    }
    // Looked at before it is opened: opening a device can have effects of its own.
    const FileKind kind = fileKind(path);
    if (kind == FileKind::Folder)
        return Error::refused(QStringLiteral("Cannot read %1: it is a folder, not a file.").arg(path));
    if (kind == FileKind::Other)
        return Error::refused(QStringLiteral("Cannot read %1: it is %2, not a regular file.").arg(path, specialFileWords(path)));
    const int noFollow = links == Links::Refused ? O_NOFOLLOW : 0;
    // O_NONBLOCK keeps a FIFO from waiting for a writer, O_NOCTTY keeps a terminal from becoming
    // the controlling one, and O_CLOEXEC keeps the descriptor out of programs started later.
    FileHandle file(retried([&] { return ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | noFollow); }));
    if (file.fd() < 0)
        return systemError(QStringLiteral("Cannot open"), path, errno);
    // Checked again on what was opened, in case the name changed hands meanwhile.
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0)
        return systemError(QStringLiteral("Cannot read"), path, errno);
    if (!S_ISREG(info.st_mode))
        return Error::refused(QStringLiteral("Cannot read %1: it is %2, not a regular file.").arg(path, wordsFor(info.st_mode)));
    if (Status blocking = clearNonBlocking(file.fd(), path); !blocking)
        return blocking.failure();
    // Taken from the open descriptor, so it belongs to the file that will be read, whatever the
    // name leads to by now.
    if (size)
        *size = qint64(info.st_size);
    return file;
}

Result<qint64> readSome(const FileHandle& file, const QString& path, char* into, qint64 room)
{
    const ssize_t got = retried([&] { return ::read(file.fd(), into, size_t(room)); });
    if (got < 0)
        return systemError(QStringLiteral("Cannot read"), path, errno);
    return qint64(got);
}

Result<qint64> readFullyAt(const FileHandle& file, const QString& path, char* into, qint64 offset, qint64 length)
{
    qint64 held = 0;
    while (held < length) {
        // pread may give less than asked. If 60 of 100 bytes come, the next turn asks for 40 at
        // offset + 60. A result of 0 is the end of the file and ends the loop with a short count,
        // not an error.
        const ssize_t got = retried([&] { return ::pread(file.fd(), into + held, size_t(length - held), off_t(offset + held)); });
        if (got < 0)
            return systemError(QStringLiteral("Cannot read"), path, errno);
        if (got == 0)
            break;
        held += got;
    }
    return held;
}

Status seekTo(const FileHandle& file, const QString& path, qint64 offset)
{
    if (::lseek(file.fd(), off_t(offset), SEEK_SET) < 0)
        return systemError(QStringLiteral("Cannot read"), path, errno);
    return {};
}

Result<TempFile> createTempBeside(const QString& target)
{
    const QFileInfo info(target);
    for (int attempt = 0;; ++attempt) {
        const quint32 tag = QRandomGenerator::global()->generate();
        const QString path = QStringLiteral("%1/.%2.%3.tmp").arg(info.absolutePath(), info.fileName()).arg(tag, 8, 16, QLatin1Char('0'));
        const QByteArray name = nativeName(path);
        // O_EXCL makes the open fail with EEXIST if the name is taken, even by a link, so an
        // existing file is never opened or emptied.
        FileHandle file(retried([&] { return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(0666)); }));
        if (file.fd() >= 0)
            return TempFile{path, std::move(file)};
        // Saved at once, as later calls may change errno. Only a taken name is worth another tag;
        // attempts 0 to 15 make 16 tries before giving up.
        const int error = errno;
        if (error != EEXIST || attempt == 15)
            return Error::system(QStringLiteral("Cannot create a temporary file beside %1: %2").arg(target, systemErrorText(error)), error);
    }
}

Result<FileHandle> openSpecialForWriting(const QString& path)
{
    const QByteArray name = nativeName(path);
    FileHandle file(retried([&] { return ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW); }));
    if (file.fd() < 0) {
        // A FIFO opened for writing without waiting fails with ENXIO when it has no reader.
        if (errno == ENXIO)
            return Error::refused(QStringLiteral("Cannot write %1: it is %2 that nothing is reading from.").arg(path, specialFileWords(path)));
        return systemError(QStringLiteral("Cannot write"), path, errno);
    }
    // A pipe with a reader takes the bytes at the reader's pace.
    if (Status blocking = clearNonBlocking(file.fd(), path); !blocking)
        return blocking.failure();
    return file;
}

void reserveRoom(int fd, qint64 bytes)
{
    if (bytes < kReserveAtLeast)
        return;
    // The reservation starts at the current position. A pipe has none, so lseek fails and nothing
    // is reserved.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= 0)
        (void)retried([&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, at, off_t(bytes)); });
}

namespace {

// The whole pages the bytes lie on.
struct PageSpan {
    void* begin;
    size_t length;
};

PageSpan pagesUnder(QByteArrayView bytes)
{
    const auto page = quintptr(::sysconf(_SC_PAGESIZE));
    // madvise demands a start on a page boundary, and page sizes are powers of two, so the mask
    // rounds down. With 4096-byte pages, 100 bytes at 0x12345 give a start of 0x12000 and a length
    // of 837 + 100 = 937, which the kernel rounds up to whole pages.
    const auto begin = reinterpret_cast<quintptr>(bytes.data()) & ~(page - 1);
    const auto end = reinterpret_cast<quintptr>(bytes.data()) + quintptr(bytes.size());
    return {reinterpret_cast<void*>(begin), size_t(end - begin)};
}

// Only a hint: a kernel that does not know the advice refuses it, and the
// pages then come as they are used.
void advisePages(QByteArrayView bytes, int advice)
{
    if (bytes.isEmpty())
        return;
    const PageSpan span = pagesUnder(bytes);
    (void)::madvise(span.begin, span.length, advice);
}

// Kernels before 5.14 have neither; headers that lack them build without.
#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

} // namespace

void mapInForReading(QByteArrayView bytes)
{
    advisePages(bytes, MADV_POPULATE_READ);
}

void mapInForWriting(QByteArrayView bytes)
{
    advisePages(bytes, MADV_POPULATE_WRITE);
}

void releaseMappedPages(QByteArrayView bytes)
{
    // Whole pages go, so neighbours of `bytes` on its first and last page are dropped too and are
    // read back from the file in the same way.
    advisePages(bytes, MADV_DONTNEED); // the pages come back from the file on use
}

namespace {

qint64 totalSize(const FilePieces& pieces)
{
    qint64 total = 0;
    for (const QByteArrayView piece : pieces)
        total += piece.size();
    return total;
}

// The pieces in order, as few calls as the system lets one call take.
Status writeGathered(int fd, const QString& path, const FilePieces& pieces)
{
    // Holds addresses, not copies: the memory behind the pieces must stay valid until the call
    // returns. The const_cast below is there because iovec has no const form; writev only reads.
    std::vector<iovec> pending;
    pending.reserve(size_t(pieces.size()));
    for (const QByteArrayView piece : pieces) {
        if (piece.size() >= kMapInAtLeast)
            mapInForReading(piece);
        // Empty pieces are left out, since a call made of nothing else would return 0 and be taken
        // for a full disk below.
        if (!piece.isEmpty())
            pending.push_back({const_cast<char*>(piece.data()), size_t(piece.size())});
    }
    size_t next = 0;
    while (next < pending.size()) {
        const int count = int(std::min<size_t>(pending.size() - next, kMaxPiecesPerWrite));
        const ssize_t wrote = retried([&] { return ::writev(fd, pending.data() + next, count); });
        if (wrote < 0)
            return systemError(QStringLiteral("Cannot write"), path, errno);
        // No progress although bytes are pending. writev sets no errno here, so one is supplied,
        // and stopping keeps the loop from running forever.
        if (wrote == 0)
            return systemError(QStringLiteral("Cannot write"), path, ENOSPC);
        // A write may stop inside a piece; the next one goes on from there.
        auto left = size_t(wrote);
        // With pieces of 10, 20 and 30 bytes and 25 written, the first is passed over and 15 are
        // left; the second then starts 15 bytes further on with 5 to go. When everything is
        // written, left reaches 0 before next could index past the end.
        while (left > 0 && left >= pending[next].iov_len)
            left -= pending[next++].iov_len;
        if (left > 0) {
            pending[next].iov_base = static_cast<char*>(pending[next].iov_base) + left;
            pending[next].iov_len -= left;
        }
    }
    return {};
}

} // namespace

Status writeAllPieces(int fd, const QString& path, const FilePieces& pieces)
{
    reserveRoom(fd, totalSize(pieces));
    return writeGathered(fd, path, pieces);
}

Status writeAllPieces(int fd, const QString& path, const FilePieces& pieces, const WrittenPiece& written)
{
    if (!written)
        return writeAllPieces(fd, path, pieces);
    // Reserved once for the whole content, not stretch by stretch.
    reserveRoom(fd, totalSize(pieces));
    FilePieces stretch;
    qsizetype held = 0;
    const auto writeStretch = [&]() -> Status {
        Status done = writeGathered(fd, path, stretch);
        // `written` may hand the pages back, so it is told only after the write of the stretch has
        // succeeded.
        if (done) {
            for (const QByteArrayView piece : std::as_const(stretch))
                written(piece);
        }
        stretch.clear();
        held = 0;
        return done;
    };
    for (QByteArrayView piece : pieces) {
        while (!piece.isEmpty()) {
            // Cuts fall on addresses, not on counts: a 500 KiB piece starting 100 KiB past a
            // multiple gives parts of 156, 256 and 88 KiB. bytesToStretchEnd is at least 1, so
            // each turn advances.
            const qsizetype part = std::min(piece.size(), bytesToStretchEnd(piece.data()));
            stretch.append(piece.first(part));
            held += part;
            piece = piece.sliced(part);
            if (held < kWriteStretch)
                continue;
            if (Status done = writeStretch(); !done)
                return done;
        }
    }
    // Writes what is still held. With nothing held it makes no system call and succeeds.
    return writeStretch();
}

Status syncToDisk(const FileHandle& file, const QString& path)
{
    if (retried([&] { return ::fsync(file.fd()); }) != 0)
        return systemError(QStringLiteral("Cannot write to the disk"), path, errno);
    return {};
}

void syncFolderOf(const QString& path)
{
    const QByteArray folder = nativeName(QFileInfo(path).absolutePath());
    // A new name lives in the folder's own data, so the folder itself is opened and synced; read
    // access is enough for that.
    const FileHandle dir(retried([&] { return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (dir.fd() >= 0)
        static_cast<void>(retried([&] { return ::fsync(dir.fd()); }));
}

bool sameFile(const QString& a, const QString& b)
{
    struct stat first {};
    struct stat second {};
    // Inode numbers are unique only within one device, so both are compared. Links are followed,
    // and if either path cannot be looked up the answer is false, even for two equal names.
    return ::stat(nativeName(a).constData(), &first) == 0 && ::stat(nativeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace quill
