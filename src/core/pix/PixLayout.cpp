/*
 * Finds the frames of a PIX file by reading each frame's fixed fields and scanning its name,
 * without looking at the pixels. locateIn decides what lies at one offset, and walkWith goes from
 * frame to frame through nextOffset(), handing each to a callback. Both take their bytes through a
 * Locate function, so a file in memory and one read piece by piece follow the same rules. Failures
 * travel as text, while the end of the file is an ordinary outcome.
 */
#include "core/pix/PixLayout.h"


namespace quill {

namespace {

// Gives nullopt unless both bytes lie inside `bytes`. The unsigned casts keep bytes of 0x80 and
// above from counting as negative: 0x01 0x40 gives 320.
std::optional<int> readBigEndian16(QByteArrayView bytes, qint64 at)
{
    if (at < 0 || at + 2 > bytes.size())
        return std::nullopt;
    const auto hi = static_cast<unsigned char>(bytes[at]);
    const auto lo = static_cast<unsigned char>(bytes[at + 1]);
    return hi * 256 + lo;
}

LocateOutcome endOfFile()
{
    return {LocateKind::EndOfFile, {}, {}};
}

LocateOutcome failure(QString message)
{
    return {LocateKind::Failure, {}, std::move(message)};
}

// `bytes` hold the file from byte `base` on, up to its end or at least to
// the end of the frame's name scan; `offset` is a place in the whole file.
LocateOutcome locateIn(QByteArrayView bytes, qint64 base, qint64 offset)
{
    const auto rowLength = readBigEndian16(bytes, offset - base);
    const auto height = readBigEndian16(bytes, offset - base + 4);
    if (!rowLength || !height)
        return endOfFile();
    if (*rowLength > kMaxDimension || *height > kMaxDimension)
        return failure(QStringLiteral("Overflow: the frame at byte %1 claims %2 x %3 pixels (at most %4 each).")
                           .arg(offset).arg(*rowLength).arg(*height).arg(kMaxDimension));

    // The name follows five 16-bit fields, of which only the first and third are read here.
    const qint64 nameStart = offset - base + 10;
    if (nameStart >= bytes.size())
        return endOfFile();
    const qint64 scanEnd = std::min<qint64>(bytes.size(), nameStart + kMaxNameScan);
    const qsizetype terminator = bytes.sliced(nameStart, scanEnd - nameStart).indexOf('\0');
    // The end of the file cut the name: the end of the frames. A name that
    // runs on inside the file is damage, or what follows would go unlisted.
    if (terminator < 0 && scanEnd < nameStart + kMaxNameScan)
        return endOfFile();
    if (terminator < 0)
        return failure(QStringLiteral("The frame at byte %1 is damaged: its name runs past %2 bytes without an end.")
                           .arg(offset).arg(kMaxNameScan));

    FrameLocation frame;
    frame.offset = offset;
    frame.rowLength = *rowLength;
    frame.height = *height;
    frame.name = bytes.sliced(nameStart, terminator).toByteArray();
    // The 17 spans the name's 0 and the 16 bytes the writer puts between it and the pixels. A
    // one-byte name in a frame at 25 gives 25 + 10 + 1 + 17 = 53. Whether the pixels fit in the
    // file is not tested here.
    frame.pixelOffset = base + nameStart + terminator + 17;
    if (frame.pixelCount() > kMaxFramePixels)
        return failure(QStringLiteral("The frame at byte %1 is too large: %2 x %3 pixels is more than %4.")
                           .arg(offset).arg(frame.rowLength).arg(frame.height).arg(kMaxFramePixels));
    return {LocateKind::Frame, frame, {}};
}

using Locate = std::function<LocateOutcome(qint64 offset)>;

Result<FrameLocation> firstFrameWith(const Locate& locate)
{
    LocateOutcome first = locate(kFirstFrameOffset);
    if (first.kind == LocateKind::Failure)
        return Error{first.error};
    if (first.kind == LocateKind::EndOfFile)
        return Error{QStringLiteral("Not a PIX file: the file ends before its first frame's name.")};
    return first.frame;
}

QString walkWith(const Locate& locate, const std::function<bool(const FrameLocation&)>& take)
{
    Result<FrameLocation> first = firstFrameWith(locate);
    if (!first)
        return first.error();
    if (!take(first.value()))
        return {};
    // Even a frame with no pixels and no name moves the walk on by 10 + 17 + 17 = 44 bytes, so it
    // cannot stand still.
    qint64 next = first->nextOffset();
    for (int walked = 1;; ++walked) {
        LocateOutcome outcome = locate(next);
        if (outcome.kind == LocateKind::Failure)
            return outcome.error;
        // Only frames after the first end the walk by having no name; the first is handed over
        // whatever its name.
        if (outcome.kind == LocateKind::EndOfFile || outcome.frame.name.isEmpty())
            return {};
        // Tested after the end of the frames, so a file of exactly kMaxFrames still succeeds.
        if (walked >= kMaxFrames)
            return QStringLiteral("The file holds more than %1 frames.").arg(kMaxFrames);
        if (!take(outcome.frame))
            return {};
        next = outcome.frame.nextOffset();
    }
}

} // namespace

LocateOutcome locateFrame(QByteArrayView bytes, qint64 offset)
{
    return locateIn(bytes, 0, offset);
}

Result<FrameLocation> firstFrame(QByteArrayView bytes)
{
    return firstFrameWith([bytes](qint64 offset) { return locateFrame(bytes, offset); });
}

QString walkFrames(QByteArrayView bytes, const std::function<bool(const FrameLocation&)>& take)
{
    return walkWith([bytes](qint64 offset) { return locateFrame(bytes, offset); }, take);
}

FrameIndex indexFrames(QByteArrayView bytes)
{
    FrameIndex index;
    index.error = walkFrames(bytes, [&index](const FrameLocation& frame) {
        index.frames.append(frame);
        return true;
    });
    return index;
}

FrameIndex indexFramesRead(const ReadSpan& read)
{
    FrameIndex index;
    // The piece starts at the frame, so base and offset are equal. A full read of 10 + 255 bytes
    // reaches the scan limit exactly; a shorter one therefore means the file ended.
    const Locate locate = [&read](qint64 offset) { return locateIn(read(offset, kFrameHeadBytes), offset, offset); };
    index.error = walkWith(locate, [&index](const FrameLocation& frame) {
        index.frames.append(frame);
        return true;
    });
    return index;
}

} // namespace quill
