#pragma once

#include "core/pix/IndexedImage.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PngDeflate.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace quill {

struct PngOptions {
    // Entry made fully transparent through a tRNS chunk, every other opaque;
    // with none, no tRNS chunk.
    std::optional<quint8> transparentIndex;
    int threads = 0; // for deflate; 0: one per usable core (see deflatedImageChunk)
    PngCompression compression;
};

// An 8-bit indexed PNG: colour type 3, the pixels the frame's indices, and
// a PLTE of all 256 entries of `colourTable` (blue, green, red, 0 each) in
// the game's order, none dropped or reordered, so the file's indices are the
// frame's. Missing table entries are black. The bytes depend on the frame,
// the table and the compression, never on the thread count.
Result<QByteArray> encodeIndexedPngFile(const IndexedImage& image, QByteArrayView colourTable, const PngOptions& options = {});

// The same straight from a PIX file's bytes (mapped or read), with no copy of
// the frame in between. Rows beyond the end of a truncated file are 0 bytes,
// as readFramePixels makes them.
Result<QByteArray> encodeIndexedPngFrame(QByteArrayView pixBytes, const FrameLocation& frame, QByteArrayView colourTable,
                                         const PngOptions& options = {});

} // namespace quill
