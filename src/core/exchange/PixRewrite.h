#pragma once

#include "core/exchange/FileOps.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Result.h"

#include <QString>

#include <optional>

namespace quill {

// The names beside a PIX file that belong to its rewrites: the PIX path less
// its four-character extension (".pix"), then ".BAK" or ".OLD", always upper
// case. A name without such an extension keeps it whole: "a" has "a.BAK".
struct RewriteNames {
    QString backup;  // the file as it was before its first change; made once, removed by a restore
    QString working; // the working copy earlier versions made during a rewrite; a leftover one is cleared
};

// Fails for a path that names no file, and for a PIX file whose own name is
// one of the derived names (X.OLD, X.BAK): rewriting or restoring it would
// delete the file itself.
Result<RewriteNames> rewriteNames(const QString& pixPath);

// Replaces the pixel bytes of frame `frameNumber` (0 = first) with `pixels`
// (rows top first, exactly the frame's width and height) and nothing else.
// Makes the backup when none exists (a second name for the unchanged file
// where the file system has links, else a copy). On any failure the PIX file
// is as it was and an existing backup untouched. Like every rewrite it holds
// the file's lock (FileLock), and refuses write-protected files and files
// with a twin name (RewriteTarget).
Status rewriteFramePixels(const QString& pixPath, int frameNumber, const IndexedImage& pixels,
                          FileOps& ops = FileOps::system());

// What a writer read of a frame, so that what it makes of it is written only
// over the frame it read.
struct FrameSeen {
    QByteArray name;
    int width = 0;
    int height = 0;
    QByteArray checksum; // pixelChecksum of its pixels
};

enum class SeenFrameWrite {
    Written,
    NotTheFrame,   // the frame is no longer there, or has another name or size: nothing was written
    PixelsChanged, // it is, but holds other pixels than were read (another program wrote them): nothing was written
};

// rewriteFramePixels, deciding under the lock on the file as the last writer
// left it: frame `frameNumber` is written only while it still has `seen`'s
// name and size and, unless `overwrite`, its pixels.
Result<SeenFrameWrite> rewriteSeenFrame(const QString& pixPath, int frameNumber, const FrameSeen& seen, const IndexedImage& pixels,
                                        bool overwrite, FileOps& ops = FileOps::system());

// A restore that put the file back: the backup is deleted after, and when
// that fails the file stays restored and `backupKept` says why.
struct RestoreDone {
    std::optional<Error> backupKept;
};

// Puts the backup's bytes back in place of the PIX file, then deletes the
// backup; under the file's lock and with the checks of every rewrite. No
// backup is an Error of kind Missing: a window words "there is no backup"
// apart from "nothing was restored", since in the second case the backup
// is still there and the user must not think it lost.
Result<RestoreDone> restoreBackup(const QString& pixPath, FileOps& ops = FileOps::system());

// restoreBackup for callers that only report: a kept backup is a failure too.
Status restoreFromBackup(const QString& pixPath, FileOps& ops = FileOps::system());

} // namespace quill
