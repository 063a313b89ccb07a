#pragma once

#include "core/pix/IndexedImage.h"
#include "core/pix/PixLayout.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace quill {

// Whether a target names a PNG file: it ends in ".png", in any case.
bool isPngName(const QString& path);

// An 8-bit indexed PNG: the pixels are the frame's indices and its PLTE holds
// all 256 entries of `colourTable` (blue, green, red, 0) in the game's order,
// none dropped or reordered, so the file's indices are the frame's. Made by
// the core's encoder (encodeIndexedPngFile), on as many threads as pay.
Result<QByteArray> encodeIndexedPng(const IndexedImage& image, QByteArrayView colourTable);

// encodeIndexedPng with `transparentIndex` fully transparent through a tRNS
// chunk and every other entry opaque, so paint programs show the frame's
// holes as holes; with none, the same bytes. (A name of its own, so
// encodeIndexedPng stays one function to pass around.)
Result<QByteArray> encodeIndexedPngWith(const IndexedImage& image, QByteArrayView colourTable, std::optional<quint8> transparentIndex);

// Checks a PNG file's chunk structure before a decoder sees it: the signature,
// IHDR first, every chunk whole with a matching CRC, IEND last. A cut or
// damaged file is refused here with a message, instead of by the decoder
// halfway through, which prints to the console on its own.
Status checkPngChunks(QByteArrayView png);

// Writes a frame as PNG when `target` ends in ".png" (any case), else as an
// 8-bit BMP; an existing file is replaced whole (through a link, the file it
// points to; a device or a pipe is written into). A BMP goes out as it is
// made, the rows taken from the picture where they lie.
Status writeFrameImage(const QString& target, const IndexedImage& image, const QByteArray& colourTable);

// The same straight from a PIX file's bytes (mapped, as a PixDocument holds
// them): a BMP costs no copy of the frame, so a frame of any size takes no
// more memory than its mapped pages and one row; a PNG is made from the
// mapped rows and held whole before it is written.
Status writeFrameImage(const QString& target, QByteArrayView pixBytes, const FrameLocation& frame, const QByteArray& colourTable);

} // namespace quill
