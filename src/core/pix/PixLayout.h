#pragma once

#include "core/pix/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

namespace quill {

// Offset of the first frame's row-length field: the file lead-in is 24 bytes
// and the pixel-type byte follows it.
inline constexpr qint64 kFirstFrameOffset = 25;
// A frame name with no terminating 0 within this many bytes is not a frame.
inline constexpr int kMaxNameScan = 255;
// Row length and height are 16-bit fields the game treats as signed.
inline constexpr int kMaxDimension = 32767;
// Keeps a damaged header from making the program allocate gigabytes.
inline constexpr qint64 kMaxFramePixels = qint64(64) * 1024 * 1024;
// The most frames one file may have; a larger count ends the index with a failure.
inline constexpr int kMaxFrames = 65536;

// Where one frame lies in a PIX file and how large it is.
struct FrameLocation {
    qint64 offset = kFirstFrameOffset; // row-length field
    int rowLength = 0;                 // width in pixels and bytes per row
    int height = 0;
    QByteArray name;                   // raw bytes of the file, no terminator
    qint64 pixelOffset = 0;            // first pixel byte (top row)

    qint64 pixelCount() const { return qint64(rowLength) * height; }
    // Where the next frame's row-length field would lie.
    qint64 nextOffset() const { return pixelOffset + pixelCount() + 17; }
};

enum class LocateKind { Frame, EndOfFile, Failure };

struct LocateOutcome {
    LocateKind kind = LocateKind::EndOfFile;
    FrameLocation frame;
    QString error;
};

// The one place that decides where a frame lies. The name runs from offset+10
// to its terminating 0; the pixels begin 17 bytes after that 0. A header or
// name that runs past the end of the file is the end of the frames, not a
// failure; a name without a 0 within kMaxNameScan bytes of a file that goes
// on, a dimension of 32768 or more, or a frame above kMaxFramePixels, is a
// failure.
LocateOutcome locateFrame(QByteArrayView bytes, qint64 offset);

// The frames of a file in order. `frames` holds what was found before any
// failure; `error` is empty when the whole file was indexed.
struct FrameIndex {
    QList<FrameLocation> frames;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

FrameIndex indexFrames(QByteArrayView bytes);

// The walk indexFrames makes: each frame in order is handed to `take` until it
// answers false. Gives why the walk stopped short for damage, or nothing when
// the frames ended (a frame without a name ends them) or `take` stopped it.
QString walkFrames(QByteArrayView bytes, const std::function<bool(const FrameLocation&)>& take);

// The most bytes locateFrame looks at from a frame's offset: its fields and
// the longest name it scans.
inline constexpr qint64 kFrameHeadBytes = 10 + kMaxNameScan;

// Up to `length` bytes of a file from `offset` on, fewer only where it ends.
using ReadSpan = std::function<QByteArray(qint64 offset, qint64 length)>;
// indexFrames over a file read piece by piece: each frame's fields and name
// are asked for, never its pixels, so a reader holds no more than it shows.
FrameIndex indexFramesRead(const ReadSpan& read);

// Locates only the first frame (a file selection needs nothing more).
Result<FrameLocation> firstFrame(QByteArrayView bytes);

} // namespace quill
