#pragma once

#include "core/pix/IndexedImage.h"
#include "core/pix/PixLayout.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

namespace quill {

inline constexpr int kBmpPixelDataOffset = 1078;

// Row size in a BMP file: rows are padded with 0 bytes to a multiple of 4, so
// every other BMP reader shows odd-width frames straight.
inline qint64 bmpRowStride(int width)
{
    return (qint64(width) + 3) / 4 * 4;
}

inline qint64 bmpFileSize(int width, int height)
{
    return kBmpPixelDataOffset + bmpRowStride(width) * height;
}

// An 8-bit BMP: 54-byte header, the 1024-byte colour table, rows bottom-up.
// Image size, resolutions and colour counts are left 0 as the game's tools do.
QByteArray encodeBmp(const IndexedImage& image, QByteArrayView colourTable);

// The same file made straight from a PIX file's bytes (mapped or read), with
// no copy of the frame in between: each byte of the result is written once.
// Rows that lie beyond the end of a truncated file are 0 bytes, as
// readFramePixels makes them. For frames small enough to hold whole.
QByteArray encodeBmpFrame(QByteArrayView pixBytes, const FrameLocation& frame, QByteArrayView colourTable);

// The same bytes again, written to `out` as they are made: the header and
// colour table, then the rows bottom-up taken from `pixBytes` where they lie.
// Beside the frame's own bytes it holds one padded row at most, so a frame
// of any size costs no more memory than a mapped file already does. An
// unbuffered QFile is the fastest: where the system gathers writes, rows then
// go from the mapping to it a thousand at a time, without a copy.
Status writeBmpFrame(QIODevice& out, QByteArrayView pixBytes, const FrameLocation& frame, QByteArrayView colourTable);

// What becomes of the frame's pages once their rows are written.
enum class FramePages {
    Kept,
    // `pixBytes` is a shared mapping of a file: the pages written are handed
    // back (the file's cache keeps them), so a frame of any size holds a batch
    // of rows in memory, not the whole frame. Never for bytes in memory, which
    // would be lost.
    Released,
};

// writeBmpFrame into a file that replaces `path` whole once written (through
// a temporary file beside it, not synced: an export can be made again).
Status writeBmpFrameFile(const QString& path, QByteArrayView pixBytes, const FrameLocation& frame, QByteArrayView colourTable,
                         FramePages pages = FramePages::Kept);
// The same for a picture of indices in memory.
Status writeBmpFrameFile(const QString& path, const IndexedImage& image, QByteArrayView colourTable);

} // namespace quill
