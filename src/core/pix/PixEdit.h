#pragma once

#include "core/pix/IndexedImage.h"
#include "core/pix/PixWriter.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <utility>

namespace quill {

// Authoring on a PIX file's bytes: each function takes the file as it is and
// gives the whole new file, or says why not. None of them touches a disk; the
// caller puts the result through the locked, backed-up rewrite. Every result
// has been indexed again and lists exactly the frames intended (names, sizes
// and pixels), and the frames not named in a call keep their bytes.

// The game names its frames as DOS files, at most 8 + 1 + 3 characters; the
// game's own reader finds a later frame's name, its 0 and the 4-byte marker
// within 17 bytes, which leaves room for no more.
inline constexpr int kMaxFrameNameLength = 12;

// Passed as `at` to addFrame: after the last frame.
inline constexpr int kAfterLastFrame = -1;

// Whether `name` can be written as a frame name and read back as the same
// frame: 1 to kMaxFrameNameLength visible ASCII characters, none of them '!'
// (the byte that ends a name for the game's reader).
Status checkFrameName(QByteArrayView name);

// A frame name as text for a message: each of its bytes one letter.
QString frameNameText(QByteArrayView name);

// Whether two frame names are the same name to the game, which reads them
// as DOS file names: letter case does not tell them apart.
bool sameFrameName(QByteArrayView a, QByteArrayView b);

// Whether `name` may be given to frame `except` (-1 for a new frame) of a
// file whose frames are named `names`: no other frame has it in any case.
Status checkNameUnused(const QList<QByteArray>& names, QByteArrayView name, int except = -1);

// The frame name `pack` gives a picture: its file name upper-cased, the last
// extension replaced by ".PIX" (bricks.png gives BRICKS.PIX, as the game's
// frames are named). Fails when the result is no valid frame name.
Result<QByteArray> frameNameForPicture(const QString& picturePath);

// Frame k (0 = first) with `image` as its pixels. A picture of another size
// resizes the frame: its row length, second size value and height, its pixel
// block's length and pixel count are rewritten, and the two values after the
// height (the origin) scaled with it, a centred one staying centred; every
// other byte of the frame is kept as the file has it.
Result<QByteArray> replaceFrame(QByteArrayView pix, int k, const IndexedImage& image);

// A new frame before frame `at` (0 to the frame count, or kAfterLastFrame),
// laid out as encodePix lays out frames. The name must be valid and not be
// the name of a frame the file already has, in any case.
Result<QByteArray> addFrame(QByteArrayView pix, const PixFrame& frame, int at = kAfterLastFrame);

// The file without frame k. The last frame cannot be removed: a PIX file
// without frames is not a PIX file.
Result<QByteArray> removeFrame(QByteArrayView pix, int k);

// Frame k under `newName` (valid, and no other frame's name in any case).
// The header block's length follows the name's; every other byte is kept.
// The frame's own name gives the file's bytes back unchanged: a caller that
// sees them equal has nothing to write (and no backup to make).
Result<QByteArray> renameFrame(QByteArrayView pix, int k, const QByteArray& newName);

// Frame k moved to position `to` (0 to the frame count less one), the frames
// between shifting by one. Only the frames' order changes: each frame's
// bytes are copied whole, and what lies before the first frame and after
// the last stays where it is. A move to the frame's own place gives the
// file's bytes back unchanged.
Result<QByteArray> moveFrame(QByteArrayView pix, int k, int to);

// One change to a file's bytes: those from `from` to `to` give way to
// `insert`. The authoring calls above are each one splice; a rewrite can
// stream the file's own bytes around it instead of building the new file.
struct PixSplice {
    qint64 from = 0;
    qint64 to = 0;
    QByteArray insert;
};

// The same changes as splices. Each has been checked before it is returned:
// the frame it writes (if any) reads back alone as exactly the one intended,
// and it replaces whole frames only, so the frames around it keep their
// bytes and read as before. `index` is indexFrames(pix), which the caller
// has made already: a large file is then walked once, not again here.
Result<PixSplice> replaceFrameSplice(QByteArrayView pix, const FrameIndex& index, int k, const IndexedImage& image);
Result<PixSplice> addFrameSplice(QByteArrayView pix, const FrameIndex& index, const PixFrame& frame, int at = kAfterLastFrame);
Result<PixSplice> removeFrameSplice(QByteArrayView pix, const FrameIndex& index, int k);
Result<PixSplice> renameFrameSplice(QByteArrayView pix, const FrameIndex& index, int k, const QByteArray& newName);

// The file with the splice applied.
QByteArray applySplice(QByteArrayView pix, const PixSplice& splice);

} // namespace quill
