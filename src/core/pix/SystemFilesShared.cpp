// What SystemFiles.h promises alike on every system; the calls that differ
// are in SystemFiles.cpp and SystemFilesWindows.cpp.

#include "core/pix/SystemFiles.h"

#include <algorithm>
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

Result<QByteArray> readAtMost(const FileHandle& file, const QString& path, qint64 expectedSize, qint64 limit)
{
    constexpr qint64 kChunk = 1 << 16;
    const qint64 told = std::min(std::max<qint64>(expectedSize, 0), limit);
    // Room for one chunk past the told size: the read that finds the end
    // then needs no larger buffer, so a whole file is never copied twice.
    QByteArray bytes;
    bytes.reserve(qsizetype(told + std::min(kChunk, limit - told)));
    if (told >= kMapInAtLeast)
        mapInForWriting(QByteArrayView(bytes.constData(), bytes.capacity()));
    qint64 held = 0;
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

} // namespace quill
