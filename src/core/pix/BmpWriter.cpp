#include "core/pix/BmpWriter.h"

#include "core/pix/FileReplacement.h"
#include "core/pix/Palette.h"
#include "core/pix/SystemFiles.h"

#include <QFileDevice>

#include <algorithm>
#include <cstring>

namespace quill {

namespace {

constexpr int kHeaderSize = 54;

void putLittleEndian(char* at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Every one of the 1078 bytes before the rows, zeros included, so the
// buffer under it need not be cleared first.
void writeHead(char* out, int width, int height, QByteArrayView colourTable)
{
    std::memset(out, 0, kHeaderSize);
    out[0] = 'B';
    out[1] = 'M';
    putLittleEndian(out + 2, quint32(bmpFileSize(width, height)), 4);
    putLittleEndian(out + 10, kBmpPixelDataOffset, 4);
    putLittleEndian(out + 14, 40, 4);
    putLittleEndian(out + 18, quint32(width), 4);
    putLittleEndian(out + 22, quint32(height), 4);
    putLittleEndian(out + 26, 1, 2);
    putLittleEndian(out + 28, 8, 2);
    const qsizetype table = std::min<qsizetype>(colourTable.size(), kColourTableSize);
    if (table > 0)
        std::memcpy(out + kHeaderSize, colourTable.data(), size_t(table));
    std::memset(out + kHeaderSize + table, 0, size_t(kColourTableSize - table));
}

// A frame's rows as they lie in memory, top row first, of which only the
// first `available` bytes exist (a truncated file holds fewer than all).
struct Rows {
    const char* data = nullptr;
    qint64 available = 0;
    int width = 0;
    int height = 0;

    bool whole(int y) const { return (qint64(y) + 1) * width <= available; }
    const char* row(int y) const { return data + qint64(y) * width; }
};

Rows rowsOf(QByteArrayView pixBytes, const FrameLocation& frame)
{
    Rows rows{nullptr, 0, frame.rowLength, frame.height};
    rows.available = std::clamp<qint64>(pixBytes.size() - frame.pixelOffset, 0, frame.pixelCount());
    if (rows.available > 0)
        rows.data = pixBytes.data() + frame.pixelOffset;
    return rows;
}

// Row y padded to `stride`, with 0 bytes for whatever the source lacks.
void copyRow(const Rows& rows, int y, char* to, qint64 stride)
{
    const qint64 begin = qint64(y) * rows.width;
    const qint64 present = std::clamp<qint64>(rows.available - begin, 0, rows.width);
    if (present > 0)
        std::memcpy(to, rows.data + begin, size_t(present));
    std::memset(to + present, 0, size_t(stride - present));
}

QByteArray encode(const Rows& rows, QByteArrayView colourTable)
{
    const qint64 stride = bmpRowStride(rows.width);
    QByteArray bmp(bmpFileSize(rows.width, rows.height), Qt::Uninitialized);
    char* out = bmp.data();
    writeHead(out, rows.width, rows.height, colourTable);
    out += kBmpPixelDataOffset;
    for (int y = rows.height - 1; y >= 0; --y, out += stride)
        copyRow(rows, y, out, stride);
    return bmp;
}

// A device or a pipe is opened by its descriptor and so has no name here.
QString nameOf(const QIODevice& out)
{
    const auto* file = qobject_cast<const QFileDevice*>(&out);
    return file && !file->fileName().isEmpty() ? file->fileName() : QStringLiteral("the BMP file");
}

Status writeError(const QIODevice& out)
{
    return Error{QStringLiteral("Cannot write %1: %2").arg(nameOf(out), out.errorString())};
}

bool writeAll(QIODevice& out, const char* data, qint64 size)
{
    return out.write(data, size) == size;
}

#ifdef Q_OS_UNIX
// Row writes of a few kilobytes cost a large frame twice what cp takes, in
// system calls alone; gathered, a thousand rows go out in one call, still
// straight from the mapping. The pieces are listed a batch at a time, so the
// list stays a few kilobytes whatever the frame's height.
constexpr int kBatch = 1024;

// Rows go out a batch at a time, bottom-up: what a row lacks (a truncated
// file's) and the padding come from one row of 0s.
Status writeGathered(QFileDevice& file, const Rows& rows, const char* head, FramePages pages)
{
    const qint64 stride = bmpRowStride(rows.width);
    const QByteArray zeros(stride, '\0');
    const int batchRows = std::max(1, kBatch / 2); // two pieces at most per row
    const QString name = nameOf(file);
    FilePieces pieces{QByteArrayView(head, kBmpPixelDataOffset)};
    pieces.reserve(kBatch + 1);
    for (int top = rows.height; top > 0; top -= batchRows) {
        const int bottom = std::max(0, top - batchRows);
        const qint64 begin = std::min<qint64>(qint64(bottom) * rows.width, rows.available);
        const qint64 end = std::min<qint64>(qint64(top) * rows.width, rows.available);
        if (end > begin)
            mapInForReading(QByteArrayView(rows.data + begin, end - begin));
        for (int y = top - 1; y >= bottom; --y) {
            const qint64 at = qint64(y) * rows.width;
            const qint64 present = std::clamp<qint64>(rows.available - at, 0, rows.width);
            if (present > 0)
                pieces.append(QByteArrayView(rows.data + at, present));
            if (stride > present)
                pieces.append(QByteArrayView(zeros.constData(), stride - present));
        }
        if (Status written = writeAllPieces(file.handle(), name, pieces); !written)
            return written;
        pieces.clear();
        if (pages == FramePages::Released && end > begin)
            releaseMappedPages(QByteArrayView(rows.data + begin, end - begin));
    }
    return writeAllPieces(file.handle(), name, pieces); // the head alone, for a frame of no rows
}

// Only an unbuffered file may be written past its QFile: nothing then waits
// in Qt's buffer to go out before or after.
QFileDevice* gatherable(QIODevice& out)
{
    auto* file = qobject_cast<QFileDevice*>(&out);
    return file && file->handle() >= 0 && out.openMode().testFlag(QIODevice::Unbuffered) ? file : nullptr;
}
#endif

} // namespace

QByteArray encodeBmp(const IndexedImage& image, QByteArrayView colourTable)
{
    return encode(Rows{image.pixels.constData(), image.pixels.size(), image.width, image.height}, colourTable);
}

QByteArray encodeBmpFrame(QByteArrayView pixBytes, const FrameLocation& frame, QByteArrayView colourTable)
{
    return encode(rowsOf(pixBytes, frame), colourTable);
}

namespace {

Status writeFrame(QIODevice& out, QByteArrayView pixBytes, const FrameLocation& frame, QByteArrayView colourTable, FramePages pages)
{
    const Rows rows = rowsOf(pixBytes, frame);
    char head[kBmpPixelDataOffset];
    writeHead(head, rows.width, rows.height, colourTable);
#ifdef Q_OS_UNIX
    if (QFileDevice* file = gatherable(out))
        return writeGathered(*file, rows, head, pages);
#else
    Q_UNUSED(pages) // the pages are the system's to give back on POSIX only
#endif
    if (!writeAll(out, head, kBmpPixelDataOffset))
        return writeError(out);
    const qint64 stride = bmpRowStride(rows.width);
    QByteArray padded; // made only for a row that cannot go out as it lies
    for (int y = rows.height - 1; y >= 0; --y) {
        if (stride == rows.width && rows.whole(y)) {
            if (!writeAll(out, rows.row(y), stride))
                return writeError(out);
            continue;
        }
        if (padded.isEmpty())
            padded = QByteArray(stride, Qt::Uninitialized);
        copyRow(rows, y, padded.data(), stride);
        if (!writeAll(out, padded.constData(), stride))
            return writeError(out);
    }
    return {};
}

} // namespace

Status writeBmpFrame(QIODevice& out, QByteArrayView pixBytes, const FrameLocation& frame, QByteArrayView colourTable)
{
    return writeFrame(out, pixBytes, frame, colourTable, FramePages::Kept);
}

Status writeBmpFrameFile(const QString& path, QByteArrayView pixBytes, const FrameLocation& frame, QByteArrayView colourTable,
                         FramePages pages)
{
    FileReplacement file(path);
    if (Status opened = file.open(); !opened)
        return opened;
    if (Status written = writeFrame(file.device(), pixBytes, frame, colourTable, pages); !written)
        return written;
    return file.commit();
}

Status writeBmpFrameFile(const QString& path, const IndexedImage& image, QByteArrayView colourTable)
{
    // The picture's pixels stand for a file holding one frame at offset 0.
    const FrameLocation whole{0, image.width, image.height, {}, 0};
    return writeBmpFrameFile(path, image.pixels, whole, colourTable);
}

} // namespace quill
