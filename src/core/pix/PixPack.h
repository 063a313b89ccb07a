#pragma once

#include "core/pix/PixWriter.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <utility>

namespace quill {

// A new PIX file of `frames`, in order, with the 16-byte lead-in the game's
// files start with. Names must be valid and distinct in any case.
Result<QByteArray> packFrames(const QList<PixFrame>& frames);

// The same file made a frame at a time, for a writer that holds one frame
// only: packHeader(), then each frame's packFrame(...).pieces(), in order,
// give exactly what packFrames gives, and refuse what it refuses.
QByteArray packHeader();

// One frame checked as packFrames checks it, after frames named `earlier`
// (its number is earlier.size()), and found by the frame index, behind the
// header, exactly as intended and alone. Its pixels are not copied: they are
// sent from the picture's own buffer, which the frame shares.
class PackedFrame {
public:
    PackedFrame(QByteArray head, QByteArray pixels, QByteArray tail)
        : m_head(std::move(head)), m_pixels(std::move(pixels)), m_tail(std::move(tail)) {}
    // The frame's bytes as they follow the frames before it, in order.
    QList<QByteArrayView> pieces() const;
    // The same with `rows`, top first, in the place of the pixels.
    QList<QByteArrayView> piecesAround(const QList<QByteArrayView>& rows) const;

private:
    QByteArray m_head; // the file's header, then the frame's up to its pixels
    QByteArray m_pixels;
    QByteArray m_tail;
};
Result<PackedFrame> packFrame(const QList<QByteArray>& earlier, const PixFrame& frame);
// The same for a frame whose `width` x `height` pixels the caller sends
// itself (piecesAround), checked as a frame of that name and size is.
Result<PackedFrame> packFrameAround(const QList<QByteArray>& earlier, const QByteArray& name, int width, int height);

} // namespace quill
