#pragma once

#include "core/pix/Result.h"

#include <QByteArray>

namespace quill {

// A frame's rows as they lie in memory, top row first, `width` bytes each
// with no padding, of which only the first `available` bytes exist (a
// truncated file holds fewer than all: the rest are 0 bytes).
struct PngRows {
    const char* data = nullptr;
    qint64 available = 0;
    int width = 0;
    int height = 0;
};

// How each row is filtered before deflate (PNG filter types 0, 1 and 2).
enum class PngFilter { None, Sub, Up };

// What the encoder spends on compression. The default was chosen by size
// and time on texture-like frames (quillmark-bench png): see README.md.
struct PngCompression {
    int level = 1;               // zlib's level, 1 to 9
    PngFilter filter = PngFilter::Sub;
    bool runLengthOnly = false;  // zlib's Z_RLE strategy
};

// The rows go through deflate in pieces of a fixed number of rows, each
// piece primed with the 32 KiB of filtered bytes before it and ended on a
// byte boundary, so the pieces need not wait for one another and join into
// one zlib stream. The pieces depend on the frame alone, never on the thread
// count, so the bytes are the same on 1 thread or 16.
inline constexpr qint64 kPngPieceBytes = 128 * 1024;

// The IDAT chunk (length, type, data, CRC) holding all the frame's rows,
// filtered and deflated: one zlib stream whose Adler-32 and the chunk's CRC
// are combined from the pieces'. `threads` 0: one per usable core; the
// calling thread is one of them, and a frame of one piece uses it alone.
Result<QByteArray> deflatedImageChunk(const PngRows& rows, const PngCompression& compression = {}, int threads = 0);

} // namespace quill
