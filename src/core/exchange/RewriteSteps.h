#pragma once

#include "core/exchange/FileOps.h"
#include "core/exchange/PixRewrite.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/PixEdit.h"
#include "core/pix/PixDocument.h"
#include "core/pix/PixLayout.h"
#include "core/pix/Result.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

namespace quill {

// The steps every rewrite of a PIX file shares, for the rewrites of one frame
// and of a frame set.

// The frame by number, reached by walking the frame headers up to it (the
// frames after it are never looked at), with all of its pixels inside the
// file: a rewrite keeps the file's length, so it cannot extend a frame that a
// truncated file has lost.
Result<FrameLocation> wholeFrame(QByteArrayView bytes, int frameNumber);
// The last of wholeFrame's checks, for a frame an index has found already.
Status pixelsInside(const FrameLocation& frame, QByteArrayView bytes);

// New bytes for one stretch of the file: `bytes` replace `replaced` bytes
// from `offset` on (as many as they are, unless said otherwise: only frames
// that change size change the file's length). They must stay valid until the
// rewrite has returned.
struct Patch {
    qint64 offset = 0;
    QByteArrayView bytes;
    qint64 replaced = -1;

    qint64 replacedLength() const { return replaced < 0 ? bytes.size() : replaced; }
};

// The patch that puts `pixels` (rows top first) in place of the frame's own;
// refused unless they are exactly the frame's size.
Result<Patch> framePatch(const FrameLocation& frame, const IndexedImage& pixels);

// Clears what earlier runs left beside the file: temporary files cut short
// by a crash, and the working copy (names.working) that earlier versions
// made for every rewrite and a crash could leave, when it is clearly one: a
// regular file, not a link, that holds a PIX file. Only under the file's lock.
void clearLeftovers(FileOps& ops, const QString& pix, const RewriteNames& names);

// Given the file's bytes as read under the lock, says what changes in them.
using ContentChange = std::function<Result<QList<Patch>>(QByteArrayView file)>;
// The same, handed the file's frames as found in those bytes.
using DocumentChange = std::function<Result<QList<Patch>>(const PixDocument& file)>;

// Reads the file once under its lock, applies `change`, makes the backup when
// none exists, and puts the new content in place of the PIX file through a
// synced temporary file: `change` sees the file as the last writer left it.
// The file keeps its length unless a patch says otherwise. On any failure the PIX file is as it was,
// and what this rewrite made beside it is gone again.
Status runRewrite(FileOps& ops, const QString& pixPath, const ContentChange& change);
Status runRewrite(FileOps& ops, const QString& pixPath, const DocumentChange& change);

// The whole new file, made from the file as read under its lock: for the
// changes that move frames (adding, removing, renaming, resizing).
using WholeChange = std::function<Result<QByteArray>(QByteArrayView file)>;
using DocumentWhole = std::function<Result<QByteArray>(const PixDocument& file)>;

// runRewrite for a change that makes the whole file anew.
Status runWholeRewrite(FileOps& ops, const QString& pixPath, const WholeChange& make);
Status runWholeRewrite(FileOps& ops, const QString& pixPath, const DocumentWhole& make);

// The one splice that moves frames (adding, removing, renaming, resizing),
// made from the file as read under its lock.
using SpliceChange = std::function<Result<PixSplice>(QByteArrayView file)>;
using DocumentSplice = std::function<Result<PixSplice>(const PixDocument& file)>;

// runRewrite for a splice: the file's own bytes around it are streamed from
// the file as read, so a rewrite holds no more than the splice's bytes.
Status runSplicedRewrite(FileOps& ops, const QString& pixPath, const SpliceChange& make);
Status runSplicedRewrite(FileOps& ops, const QString& pixPath, const DocumentSplice& make);

// runRewrite for a whole new file that does not depend on the old one's
// content and is made while it is written (pack onto an existing file): the
// old file is kept as the backup before the first byte is made, and a failure
// of `content` leaves the file as it was, with no backup this rewrite made.
Status runStreamedRewrite(FileOps& ops, const QString& pixPath, const ContentStream& content);

} // namespace quill
