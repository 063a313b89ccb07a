// What SystemFiles.h promises alike on every system; the calls that differ
// are in SystemFiles.cpp and SystemFilesWindows.cpp.

#include "core/pix/SystemFiles.h"

#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <system_error>

namespace quill {

QString systemErrorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

Error systemError(const QString& what, const QString& path, int error)
{
    return Error::system(QStringLiteral("%1 %2: %3").arg(what, path, systemErrorText(error)), error);
}

Result<QByteArray> readAt(const FileHandle& file, const QString& path, qint64 offset, qint64 length)
{
    QByteArray bytes(qsizetype(std::max<qint64>(length, 0)), Qt::Uninitialized);
    const Result<qint64> held = readFullyAt(file, path, bytes.data(), offset, bytes.size());
    if (!held)
        return held.failure();
    bytes.truncate(qsizetype(held.value()));
    return bytes;
}

namespace {

// A large file is read in pieces by several threads at once. Most of such a
// read is the system giving the new buffer its pages, one by one, which
// threads do side by side; four pieces read a 16 MB file in about half the
// time one does. Below the size the threads would cost what they save.
constexpr qint64 kPiecesAtLeast = 4 * 1024 * 1024;
constexpr int kMostPieces = 4;

// The pieces of one read, shared by whoever takes them: the calling thread
// and the pool's threads. A pool thread that begins only after the call has
// returned finds no piece left and touches nothing else.
struct PieceRead {
    const FileHandle* file = nullptr;
    QString path;
    char* data = nullptr;
    qint64 total = 0;
    int count = 0;
    std::atomic<int> next{0};
    QMutex mutex;
    QWaitCondition finished;
    int done = 0;             // under the mutex, as the two below
    bool allThere = true;     // each piece came whole: the file was not cut short meanwhile
    std::optional<Error> error;

    void takePieces()
    {
        for (int piece = next.fetch_add(1); piece < count; piece = next.fetch_add(1)) {
            const qint64 from = total * piece / count;
            const qint64 length = total * (piece + 1) / count - from;
            mapInForWriting(QByteArrayView(data + from, qsizetype(length)));
            const Result<qint64> got = readFullyAt(*file, path, data + from, from, length);
            const QMutexLocker lock(&mutex);
            if (!got && !error)
                error = got.failure();
            allThere = allThere && got && got.value() == length;
            ++done;
            finished.wakeAll();
        }
    }
};

// The first `told` bytes into `bytes`, read in pieces at once. Gives how many
// are held with the file's position after them: `told`, or none when the file
// was cut short since it was opened, to be read again from its start.
Result<qint64> readInPieces(const FileHandle& file, const QString& path, QByteArray& bytes, qint64 told, int pieces)
{
    bytes.resize(qsizetype(told));
    auto read = std::make_shared<PieceRead>();
    read->file = &file;
    read->path = path;
    read->data = bytes.data();
    read->total = told;
    read->count = pieces;
    for (int helper = 1; helper < pieces; ++helper)
        static_cast<void>(QThreadPool::globalInstance()->tryStart([read] { read->takePieces(); }));
    read->takePieces();
    const QMutexLocker lock(&read->mutex);
    while (read->done < read->count)
        read->finished.wait(&read->mutex);
    if (read->error)
        return *read->error;
    const qint64 held = read->allThere ? told : 0;
    if (Status placed = seekTo(file, path, held); !placed)
        return placed.failure();
    return held;
}

} // namespace

Result<QByteArray> readAtMost(const FileHandle& file, const QString& path, qint64 expectedSize, qint64 limit)
{
    constexpr qint64 kChunk = 1 << 16;
    const qint64 told = std::min(std::max<qint64>(expectedSize, 0), limit);
    // Room for one chunk past the told size: the read that finds the end
    // then needs no larger buffer, so a whole file is never copied twice.
    QByteArray bytes;
    bytes.reserve(qsizetype(told + std::min(kChunk, limit - told)));
    qint64 held = 0;
    const int pieces = told >= kPiecesAtLeast ? std::min(kMostPieces, QThread::idealThreadCount()) : 1;
    if (pieces > 1) {
        const Result<qint64> first = readInPieces(file, path, bytes, told, pieces);
        if (!first)
            return first.failure();
        held = first.value();
    } else if (told >= kMapInAtLeast) {
        mapInForWriting(QByteArrayView(bytes.constData(), bytes.capacity()));
    }
    // What is left: the whole of a small file, or what a large one grew by.
    while (held < limit) {
        const qint64 room = std::min(limit - held, std::max(kChunk, told - held));
        bytes.resize(qsizetype(held + room));
        const Result<qint64> got = readSome(file, path, bytes.data() + held, room);
        if (!got)
            return got.failure();
        if (got.value() == 0)
            break;
        held += got.value();
    }
    bytes.resize(qsizetype(held));
    // Cut short since it was opened: the pages made ready for the told size
    // are handed back, not kept as long as these bytes.
    if (held < told)
        bytes.squeeze();
    return bytes;
}

Status writeAll(const FileHandle& file, const QString& path, QByteArrayView bytes)
{
    return writeAllPieces(file.fd(), path, {bytes});
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            closeDescriptor(m_fd);
        m_fd = other.release();
    }
    return *this;
}

FileHandle::~FileHandle()
{
    if (m_fd >= 0)
        closeDescriptor(m_fd);
}

int FileHandle::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

QString resolvedLink(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? path : target;
}

} // namespace quill
