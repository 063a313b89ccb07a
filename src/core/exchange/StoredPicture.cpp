#include "core/exchange/StoredPicture.h"

#include "core/exchange/PictureColours.h"
#include "core/pix/SystemFiles.h"

#include <algorithm>

namespace quill {

namespace {

// A BMP's headers and colour table lie in its first 1,078 bytes or so (1,162
// with the largest header); one whose pixels start further on than this is
// read whole, as is every other kind of picture, after this much was read.
constexpr qint64 kStoredHeadBytes = 4096;

} // namespace

std::optional<StoredPicture> StoredPicture::open(const QString& path, const std::optional<Palette>& game, ImportChoice choice)
{
    if (!FileBytes::systemMaps())
        return std::nullopt;
    qint64 size = 0;
    Result<FileHandle> file = openRegularForReading(path, &size);
    if (!file || size > kMaxWholeFileBytes)
        return std::nullopt;
    const Result<QByteArray> head = readAtMost(file.value(), path, size, std::min<qint64>(size, kStoredHeadBytes));
    const std::optional<StoredRows> rows = head ? storedIndexedRows(head.value(), size) : std::nullopt;
    if (!rows || !keepsIndicesUnseen(bmpColourTable(head.value()), game, choice))
        return std::nullopt;
    std::optional<FileBytes> mapped = FileBytes::mapOpened(file.value(), size);
    if (!mapped)
        return std::nullopt;
    return StoredPicture(path, std::move(*mapped), rows.value());
}

FilePieces StoredPicture::rowsTopFirst() const
{
    const QByteArrayView file = m_file.view();
    mapInForReading(file.sliced(m_rows.pixelOffset));
    FilePieces rows;
    rows.reserve(m_rows.height);
    for (int y = 0; y < m_rows.height; ++y)
        rows.append(file.sliced(m_rows.rowOffset(y), m_rows.width));
    return rows;
}

Status StoredPicture::asWritten(Status written) const
{
    if (!written && m_file.cutShortSince())
        return Error{QStringLiteral("%1 was cut short while it was read.").arg(m_path)};
    return written;
}

} // namespace quill
