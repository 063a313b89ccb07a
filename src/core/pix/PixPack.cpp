#include "core/pix/PixPack.h"

#include "core/pix/PixEdit.h"
#include "core/pix/PixEditParts.h"

#include <algorithm>

namespace quill {

using namespace pixparts;

namespace {

// What the index finds in `head`, a frame's `width` x `height` pixels and
// `tail` as one file: the frame alone, named and sized as intended, its
// pixels right after the head. The index reads the fields and the name only,
// which the head holds whole: what it asks of the pixels' place it is given
// as 0s, so the pixels are never looked at, wherever they are.
Status readsBackAlone(const QByteArray& head, const QByteArray& name, int width, int height, const QByteArray& tail)
{
    const qint64 pixelBytes = qint64(width) * height;
    const qint64 total = head.size() + pixelBytes + tail.size();
    const FrameIndex index = indexFramesRead([&](qint64 offset, qint64 length) {
        const qint64 end = std::min(offset + length, total);
        QByteArray bytes;
        if (offset < head.size())
            bytes.append(QByteArrayView(head).sliced(offset, std::min<qint64>(end, head.size()) - offset));
        const qint64 pixelsFrom = std::max<qint64>(offset, head.size());
        const qint64 pixelsTo = std::min(end, head.size() + pixelBytes);
        if (pixelsFrom < pixelsTo)
            bytes.append(QByteArray(qsizetype(pixelsTo - pixelsFrom), '\0'));
        const qint64 tailFrom = std::max(offset, head.size() + pixelBytes);
        if (tailFrom < end)
            bytes.append(QByteArrayView(tail).sliced(tailFrom - head.size() - pixelBytes, end - tailFrom));
        return bytes;
    });
    const bool same = index.ok() && index.frames.size() == 1 && index.frames[0].name == name && index.frames[0].rowLength == width &&
                      index.frames[0].height == height && index.frames[0].pixelOffset == head.size() &&
                      frameEnd(index.frames[0]) == total;
    if (same)
        return {};
    return Error{QStringLiteral("The new frame \"%1\" would not read back as intended%2; nothing was changed.")
                     .arg(frameNameText(name), index.ok() ? QString() : QStringLiteral(" (%1)").arg(index.error))};
}

// A frame of `name`, `width` x `height`, with `pixelBytes` of pixels, that
// may follow `earlier` (the names before it) in a new file.
Status checkNextFrame(const QList<QByteArray>& earlier, const QByteArray& name, int width, int height, qint64 pixelBytes)
{
    if (Status valid = checkFrameName(name); !valid)
        return valid;
    if (Status valid = checkImage(width, height, pixelBytes); !valid)
        return valid.failure().reworded(QStringLiteral("%1: %2").arg(frameNameText(name), valid.error()));
    const auto k = int(earlier.size());
    for (int j = 0; j < k; ++j) {
        if (sameFrameName(earlier[j], name))
            return Error{QStringLiteral("Two frames would be named \"%1\" (#%2 and #%3, letter case aside); the second "
                                        "could not be chosen by name.").arg(frameNameText(name)).arg(j).arg(k)};
    }
    return {};
}

Status checkNextFrame(const QList<QByteArray>& earlier, const PixFrame& frame)
{
    return checkNextFrame(earlier, frame.name, frame.image.width, frame.image.height, frame.image.pixels.size());
}

// The head and tail of a frame already checked, found by the index as
// intended and alone.
Result<PackedFrame> packedAround(const QByteArray& name, int width, int height, QByteArray pixels)
{
    QByteArray head = packHeader();
    appendFrameHead(head, name, width, height);
    QByteArray tail;
    appendFrameTail(tail);
    if (Status alone = readsBackAlone(head, name, width, height, tail); !alone)
        return alone.failure();
    return PackedFrame(std::move(head), std::move(pixels), std::move(tail));
}

} // namespace

Result<QByteArray> packFrames(const QList<PixFrame>& frames)
{
    if (frames.isEmpty())
        return Error{QStringLiteral("A PIX file needs at least one frame.")};
    QList<QByteArray> earlier;
    for (const PixFrame& frame : frames) {
        if (Status valid = checkNextFrame(earlier, frame); !valid)
            return valid.failure();
        earlier.append(frame.name);
    }
    return readBack(encodePix(frames), frames);
}

QByteArray packHeader()
{
    return encodePix({});
}

QList<QByteArrayView> PackedFrame::pieces() const
{
    return piecesAround({m_pixels});
}

QList<QByteArrayView> PackedFrame::piecesAround(const QList<QByteArrayView>& rows) const
{
    QList<QByteArrayView> pieces{QByteArrayView(m_head).sliced(kFileHeaderBytes)};
    pieces.reserve(rows.size() + 2);
    pieces.append(rows);
    pieces.append(m_tail);
    return pieces;
}

Result<PackedFrame> packFrame(const QList<QByteArray>& earlier, const PixFrame& frame)
{
    if (Status valid = checkNextFrame(earlier, frame); !valid)
        return valid.failure();
    return packedAround(frame.name, frame.image.width, frame.image.height, frame.image.pixels);
}

Result<PackedFrame> packFrameAround(const QList<QByteArray>& earlier, const QByteArray& name, int width, int height)
{
    if (Status valid = checkNextFrame(earlier, name, width, height, qint64(width) * height); !valid)
        return valid.failure();
    return packedAround(name, width, height, {});
}

} // namespace quill
