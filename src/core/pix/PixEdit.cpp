#include "core/pix/PixEdit.h"

#include "core/pix/PixEditParts.h"
#include "core/pix/PixLayout.h"

#include <algorithm>
#include <functional>

namespace quill {

namespace pixparts {

// This meets the next frame's frameStart exactly: nextOffset() adds 17 past the pixels, and 17 - 9
// is the 8 of the end block. Spans therefore neither overlap nor leave a gap.
qint64 frameEnd(const FrameLocation& frame)
{
    return frame.pixelOffset + frame.pixelCount() + kEndBlockBytes;
}

Status checkImage(int width, int height, qint64 pixelBytes)
{
    if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension)
        return Error{QStringLiteral("A frame is 1 to %1 pixels wide and high; the picture is %2 x %3.")
                         .arg(kMaxDimension).arg(width).arg(height)};
    const qint64 count = qint64(width) * height;
    if (count > kMaxFramePixels)
        return Error{QStringLiteral("A frame has at most %1 pixels; the picture is %2 x %3.")
                         .arg(kMaxFramePixels).arg(width).arg(height)};
    if (pixelBytes != count)
        return Error{QStringLiteral("The picture's pixels are %1 bytes, not %2 x %3.").arg(pixelBytes).arg(width).arg(height)};
    return {};
}

Result<QByteArray> readBack(QByteArray bytes, const QList<PixFrame>& intended)
{
    const FrameIndex index = indexFrames(bytes);
    auto refuse = [](const QString& why) {
        return Error{QStringLiteral("The new file would not read back as intended (%1); nothing was changed.").arg(why)};
    };
    if (!index.ok())
        return refuse(index.error);
    if (index.frames.size() != intended.size())
        return refuse(QStringLiteral("%1 frames instead of %2").arg(index.frames.size()).arg(intended.size()));
    for (int k = 0; k < intended.size(); ++k) {
        const FrameLocation& found = index.frames[k];
        const PixFrame& wanted = intended[k];
        if (found.name != wanted.name || found.rowLength != wanted.image.width || found.height != wanted.image.height)
            return refuse(QStringLiteral("frame #%1 reads as \"%2\", %3 x %4").arg(k).arg(frameNameText(found.name))
                              .arg(found.rowLength).arg(found.height));
        if (found.pixelOffset + found.pixelCount() > bytes.size()
            || QByteArrayView(bytes).sliced(found.pixelOffset, found.pixelCount()) != QByteArrayView(wanted.image.pixels))
            return refuse(QStringLiteral("the pixels of frame #%1 differ").arg(k));
    }
    return bytes;
}

} // namespace pixparts

using namespace pixparts;

namespace {
// A frame's header block header (type and length) and its pixel-type byte
// come before its row-length field.
constexpr qint64 kBytesBeforeRowLength = 9;
// Past its 8-byte block header, the header block holds the pixel type, three
// size values, two more 2-byte values, the name and its 0.
constexpr quint32 kHeaderBlockFixedBytes = 12;
// Past its 8-byte block header, the pixel block holds the pixel count and the
// bytes per pixel before the pixels.
constexpr quint32 kPixelBlockFixedBytes = 8;

// A frame's span begins at its block header. The first frame, at offset 25, starts at 16, right
// behind the file header.
qint64 frameStart(const FrameLocation& frame)
{
    return frame.offset - kBytesBeforeRowLength;
}

void putBigEndian(QByteArray& out, qint64 at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        out[at + i] = static_cast<char>((value >> (8 * (size - 1 - i))) & 0xFF);
}

Status checkImage(const IndexedImage& image)
{
    return pixparts::checkImage(image.width, image.height, image.pixels.size());
}

// The frames of a file that can be changed: indexed to the end without damage,
// the last one whole up to its end block. A new file is built from these
// frames' spans, so a frame the index only half reached is never copied.
Result<QList<FrameLocation>> wholeFrames(QByteArrayView pix, const FrameIndex& index)
{
    if (!index.ok())
        return Error{QStringLiteral("The file cannot be changed: %1").arg(index.error)};
    const FrameLocation& last = index.frames.last();
    if (frameEnd(last) > pix.size())
        return Error{QStringLiteral("The file cannot be changed: it is cut short inside its last frame \"%1\".")
                         .arg(frameNameText(last.name))};
    return index.frames;
}

Status checkFrameNumber(int k, qsizetype count)
{
    if (k < 0 || k >= count)
        return Error{QStringLiteral("The file has no frame #%1: it holds %2 frames (#0 to #%3).").arg(k).arg(count).arg(count - 1)};
    return {};
}

// The whole frames of a file that holds frame k.
Result<QList<FrameLocation>> framesHolding(QByteArrayView pix, const FrameIndex& index, int k)
{
    Result<QList<FrameLocation>> frames = wholeFrames(pix, index);
    if (!frames)
        return frames;
    if (Status exists = checkFrameNumber(k, frames->size()); !exists)
        return exists.failure();
    return frames;
}

QList<QByteArray> namesOf(const QList<FrameLocation>& frames)
{
    QList<QByteArray> names;
    names.reserve(frames.size());
    for (const FrameLocation& frame : frames)
        names.append(frame.name);
    return names;
}

Status checkUnused(const QList<FrameLocation>& frames, QByteArrayView name, int except)
{
    return checkNameUnused(namesOf(frames), name, except);
}

QList<PixFrame> framesOf(QByteArrayView pix, const QList<FrameLocation>& frames)
{
    QList<PixFrame> result;
    result.reserve(frames.size());
    for (const FrameLocation& frame : frames)
        result.append({frame.name, readFramePixels(pix, frame)});
    return result;
}

// One frame as encodePix lays it out, without the file header.
QByteArray encodeFrame(const PixFrame& frame)
{
    return encodePix({frame}).sliced(kFileHeaderBytes);
}

// Puts the insert in place of the bytes from the first position up to, but not including, the
// second; equal positions make it a plain insertion. Cutting 40 to 50 out of 100 bytes and
// inserting 4 gives 94.
QByteArray spliced(QByteArrayView pix, qint64 from, qint64 to, QByteArrayView insert)
{
    QByteArray out;
    out.reserve(pix.size() - (to - from) + insert.size());
    out.append(pix.first(from));
    out.append(insert);
    out.append(pix.sliced(to));
    return out;
}

quint32 readBigEndian(QByteArrayView bytes, qint64 at)
{
    return (quint32(static_cast<unsigned char>(bytes[at])) << 8) | static_cast<unsigned char>(bytes[at + 1]);
}

// The two values after the height: the origin, which add and pack put at
// the frame's centre. A resize keeps it where it was in proportion, and a
// centre (half the size, rounded down) stays the centre. A frame that had
// no width or height had no place to keep: it gets the centre, as a new one.
quint32 scaledOrigin(quint32 value, int from, int to)
{
    if (from <= 0 || value == quint32(from / 2))
        return quint32(to / 2);
    const quint64 scaled = (quint64(value) * quint64(to) * 2 + quint64(from)) / (quint64(from) * 2);
    return quint32(std::min<quint64>(scaled, 0xFFFF));
}

// The splice, once the frame it writes reads back alone, behind the file's
// own header, as exactly `intended` and nothing more: the frames around it
// are whole frames of the file, their bytes untouched.
Result<PixSplice> checkedSplice(QByteArrayView pix, PixSplice splice, const PixFrame& intended)
{
    QByteArray alone;
    alone.reserve(kFileHeaderBytes + splice.insert.size());
    alone.append(pix.first(kFileHeaderBytes)).append(splice.insert);
    const FrameIndex index = indexFrames(alone);
    if (index.ok() && index.frames.size() == 1 && frameEnd(index.frames.first()) == alone.size()) {
        Result<QByteArray> same = readBack(std::move(alone), {intended});
        if (!same)
            return same.failure();
        return splice;
    }
    return Error{QStringLiteral("The new frame \"%1\" would not read back as intended%2; nothing was changed.")
                     .arg(frameNameText(intended.name), index.ok() ? QString() : QStringLiteral(" (%1)").arg(index.error))};
}

} // namespace

Result<PixSplice> replaceFrameSplice(QByteArrayView pix, const FrameIndex& index, int k, const IndexedImage& image)
{
    if (Status valid = checkImage(image); !valid)
        return valid.failure();
    Result<QList<FrameLocation>> frames = framesHolding(pix, index, k);
    if (!frames)
        return frames.failure();
    const FrameLocation& frame = frames.value()[k];
    const qint64 start = frameStart(frame);
    const qint64 pixelEnd = frame.pixelOffset + frame.pixelCount();
    QByteArray out;
    out.reserve(frameEnd(frame) - start - frame.pixelCount() + image.pixels.size());
    out.append(pix.sliced(start, frame.pixelOffset - start)).append(image.pixels).append(pix.sliced(pixelEnd, frameEnd(frame) - pixelEnd));
    // A frame of the same size keeps its header exactly, as an import always has.
    if (image.width != frame.rowLength || image.height != frame.height) {
        const auto count = quint32(image.pixels.size());
        putBigEndian(out, frame.offset - start, quint32(image.width), 2);
        putBigEndian(out, frame.offset - start + 2, quint32(image.width), 2);
        putBigEndian(out, frame.offset - start + 4, quint32(image.height), 2);
        putBigEndian(out, frame.offset - start + 6, scaledOrigin(readBigEndian(pix, frame.offset + 6), frame.rowLength, image.width), 2);
        putBigEndian(out, frame.offset - start + 8, scaledOrigin(readBigEndian(pix, frame.offset + 8), frame.height, image.height), 2);
        putBigEndian(out, frame.pixelOffset - start - 12, count + kPixelBlockFixedBytes, 4);
        putBigEndian(out, frame.pixelOffset - start - 8, count, 4);
    }
    return checkedSplice(pix, {start, frameEnd(frame), std::move(out)}, {frame.name, image});
}

Result<PixSplice> addFrameSplice(QByteArrayView pix, const FrameIndex& index, const PixFrame& frame, int at)
{
    if (Status valid = checkFrameName(frame.name); !valid)
        return valid.failure();
    if (Status valid = checkImage(frame.image); !valid)
        return valid.failure();
    Result<QList<FrameLocation>> frames = wholeFrames(pix, index);
    if (!frames)
        return frames.failure();
    const auto count = int(frames->size());
    if (at == kAfterLastFrame)
        at = count;
    if (at < 0 || at > count)
        return Error{QStringLiteral("A new frame goes at #0 to #%1 (after the last); #%2 is not among them.").arg(count).arg(at)};
    if (Status unused = checkUnused(frames.value(), frame.name, -1); !unused)
        return unused.failure();
    const qint64 where = at == count ? frameEnd(frames->last()) : frameStart(frames.value()[at]);
    return checkedSplice(pix, {where, where, encodeFrame(frame)}, frame);
}

Result<PixSplice> removeFrameSplice(QByteArrayView pix, const FrameIndex& index, int k)
{
    Result<QList<FrameLocation>> frames = framesHolding(pix, index, k);
    if (!frames)
        return frames.failure();
    if (frames->size() == 1)
        return Error{QStringLiteral("\"%1\" is the file's only frame; a PIX file without frames cannot be read.")
                         .arg(frameNameText(frames->first().name))};
    const FrameLocation& frame = frames.value()[k];
    return PixSplice{frameStart(frame), frameEnd(frame), {}};
}

Result<PixSplice> renameFrameSplice(QByteArrayView pix, const FrameIndex& index, int k, const QByteArray& newName)
{
    if (Status valid = checkFrameName(newName); !valid)
        return valid.failure();
    Result<QList<FrameLocation>> frames = framesHolding(pix, index, k);
    if (!frames)
        return frames.failure();
    if (Status unused = checkUnused(frames.value(), newName, k); !unused)
        return unused.failure();
    const FrameLocation& frame = frames.value()[k];
    const qint64 start = frameStart(frame);
    const qint64 nameStart = frame.offset + 10;
    const qint64 nameEnd = nameStart + frame.name.size();
    QByteArray out;
    out.reserve(frameEnd(frame) - start - frame.name.size() + newName.size());
    out.append(pix.sliced(start, nameStart - start)).append(newName).append(pix.sliced(nameEnd, frameEnd(frame) - nameEnd));
    putBigEndian(out, 4, kHeaderBlockFixedBytes + quint32(newName.size()), 4);
    const PixFrame intended{newName, {frame.rowLength, frame.height, pix.sliced(frame.pixelOffset, frame.pixelCount()).toByteArray()}};
    return checkedSplice(pix, {start, frameEnd(frame), std::move(out)}, intended);
}

QByteArray applySplice(QByteArrayView pix, const PixSplice& splice)
{
    return spliced(pix, splice.from, splice.to, splice.insert);
}

namespace {

// The whole new file, read back in full: what the splice promises, checked again.
Result<QByteArray> appliedAndReadBack(QByteArrayView pix, const FrameIndex& index, const Result<PixSplice>& splice,
                                      const std::function<void(QList<PixFrame>&)>& intend)
{
    if (!splice)
        return splice.failure();
    QList<PixFrame> intended = framesOf(pix, wholeFrames(pix, index).value());
    intend(intended);
    return readBack(applySplice(pix, splice.value()), intended);
}

} // namespace

Result<QByteArray> replaceFrame(QByteArrayView pix, int k, const IndexedImage& image)
{
    const FrameIndex index = indexFrames(pix);
    return appliedAndReadBack(pix, index, replaceFrameSplice(pix, index, k, image), [&](QList<PixFrame>& frames) { frames[k].image = image; });
}

Result<QByteArray> addFrame(QByteArrayView pix, const PixFrame& frame, int at)
{
    const FrameIndex index = indexFrames(pix);
    return appliedAndReadBack(pix, index, addFrameSplice(pix, index, frame, at), [&](QList<PixFrame>& frames) {
        frames.insert(at == kAfterLastFrame ? frames.size() : at, frame);
    });
}

Result<QByteArray> removeFrame(QByteArrayView pix, int k)
{
    const FrameIndex index = indexFrames(pix);
    return appliedAndReadBack(pix, index, removeFrameSplice(pix, index, k), [&](QList<PixFrame>& frames) { frames.removeAt(k); });
}

Result<QByteArray> renameFrame(QByteArrayView pix, int k, const QByteArray& newName)
{
    const FrameIndex index = indexFrames(pix);
    return appliedAndReadBack(pix, index, renameFrameSplice(pix, index, k, newName),
                              [&](QList<PixFrame>& frames) { frames[k].name = newName; });
}

Result<QByteArray> moveFrame(QByteArrayView pix, int k, int to)
{
    Result<QList<FrameLocation>> frames = framesHolding(pix, indexFrames(pix), k);
    if (!frames)
        return frames.failure();
    const auto count = int(frames->size());
    if (to < 0 || to >= count)
        return Error{QStringLiteral("A frame moves to #0 to #%1; #%2 is not among them.").arg(count - 1).arg(to)};
    QList<PixFrame> intended = framesOf(pix, frames.value());
    if (to == k)
        return readBack(pix.toByteArray(), intended);
    intended.move(k, to);

    // The frames' spans in their new order; whatever lies between two frames
    // (or before the first, or after the last) stays at its place in the row.
    QList<FrameLocation> order = frames.value();
    order.move(k, to);
    QByteArray out;
    out.reserve(pix.size());
    out.append(pix.first(frameStart(frames->first())));
    for (int i = 0; i < count; ++i) {
        const FrameLocation& frame = order[i];
        out.append(pix.sliced(frameStart(frame), frameEnd(frame) - frameStart(frame)));
        const qint64 gapEnd = i + 1 < count ? frameStart(frames.value()[i + 1]) : pix.size();
        out.append(pix.sliced(frameEnd(frames.value()[i]), gapEnd - frameEnd(frames.value()[i])));
    }
    return readBack(std::move(out), intended);
}

} // namespace quill
