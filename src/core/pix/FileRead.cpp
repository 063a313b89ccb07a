// The reads of FileIo.h that are the same on every system: they stand on
// SystemFiles.h alone.

#include "core/pix/FileIo.h"

#include "core/pix/SystemFiles.h"

namespace quill {

Error fileTooLarge(const QString& path, qint64 size, qint64 maxBytes)
{
    return Error::refused(QStringLiteral("Cannot read %1: at %2 bytes it is larger than the %3 bytes a texture file can be.").arg(path).arg(size).arg(maxBytes));
}

namespace {

// What was opened, read to its end but never past `maxBytes`. One byte more
// than allowed tells a file that grew while it was read.
Result<QByteArray> readBounded(const FileHandle& file, const QString& path, qint64 size, qint64 maxBytes)
{
    Result<QByteArray> bytes = readAtMost(file, path, size, maxBytes + 1);
    if (bytes && bytes->size() > maxBytes)
        return Error{QStringLiteral("Cannot read %1: while it was read it grew past %2 bytes, the most read from one file.")
                         .arg(path).arg(maxBytes)};
    return bytes;
}

} // namespace

Result<QByteArray> readWholeFile(const QString& path, qint64 maxBytes)
{
    qint64 size = 0;
    Result<FileHandle> file = openRegularForReading(path, &size);
    if (!file)
        return file.failure();
    if (size > maxBytes)
        return fileTooLarge(path, size, maxBytes);
    return readBounded(file.value(), path, size, maxBytes);
}

Result<QByteArray> readFileStart(const QString& path, qint64 maxBytes, Links links)
{
    qint64 size = 0;
    Result<FileHandle> file = openRegularForReading(path, &size, links);
    if (!file)
        return file.failure();
    return readAtMost(file.value(), path, size, maxBytes);
}

Result<FileBytes> FileBytes::open(const QString& path, qint64 maxBytes, Links links)
{
    qint64 size = 0;
    Result<FileHandle> handle = openRegularForReading(path, &size, links);
    if (!handle)
        return handle.failure();
    if (size > maxBytes)
        return fileTooLarge(path, size, maxBytes);
    FileBytes result;
    if (const std::optional<FileFacts> facts = factsOf(handle.value()))
        result.m_facts = *facts;
    if (result.mapWhole(handle.value(), size))
        return result;
    // Read from what was opened, not opened again by name: the name may lead
    // elsewhere by now.
    Result<QByteArray> read = readBounded(handle.value(), path, size, maxBytes);
    if (!read)
        return read.failure();
    result.m_read = std::move(read).value();
    return result;
}

std::optional<FileBytes> FileBytes::mapOpened(FileHandle& handle, qint64 size)
{
    FileBytes result;
    if (!result.mapWhole(handle, size))
        return std::nullopt;
    if (const std::optional<FileFacts> facts = factsOf(result.m_handle))
        result.m_facts = *facts;
    return result;
}

void FileBytes::handBack(QByteArrayView part) const
{
    const auto begin = reinterpret_cast<quintptr>(m_mapped);
    const auto at = reinterpret_cast<quintptr>(part.data());
    if (m_mapped && !part.isEmpty() && at >= begin && at - begin + quintptr(part.size()) <= quintptr(m_size))
        releaseMappedPages(part);
}

} // namespace quill
