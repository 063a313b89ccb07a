/*
 * Replaces the pixels of one frame in a PIX file, and puts a file back from its backup. The frame
 * writers give runRewrite a callback that finds the frame in the bytes read under the lock and
 * returns the patch for it, so the decision rests on the very bytes being replaced. A restore runs
 * its own sequence: lock, clear leftovers, check the backup, stage and commit its bytes, and
 * delete the backup last.
 */
#include "core/exchange/PixRewrite.h"

#include "core/exchange/BackupCheck.h"
#include "core/exchange/Manifest.h"
#include "core/exchange/RewriteSteps.h"
#include "core/exchange/RewriteTarget.h"
#include "core/pix/FileTrust.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PixSignature.h"

#include <algorithm>

namespace quill {

namespace {

// The size checks are framePatch's: a picture that differs from the frame in width, height or byte
// count ends the rewrite before a backup is made. `pixels` must outlive the rewrite that uses the
// patch.
Result<QList<Patch>> onePatch(const FrameLocation& frame, const IndexedImage& pixels)
{
    Result<Patch> patch = framePatch(frame, pixels);
    if (!patch)
        return patch.failure();
    return QList<Patch>{patch.value()};
}

Result<QList<Patch>> framePixelsPatch(QByteArrayView file, int frameNumber, const IndexedImage& pixels)
{
    Result<FrameLocation> frame = wholeFrame(file, frameNumber);
    if (!frame)
        return frame.failure();
    return onePatch(frame.value(), pixels);
}

} // namespace

Result<RewriteNames> rewriteNames(const QString& pixPath)
{
    // lastIndexOf gives -1 when there is no separator, so a bare name starts at 0. For "dir/a.pix"
    // the name starts at 4 and is 5 long.
    const qsizetype nameStart = std::max(pixPath.lastIndexOf(QLatin1Char('/')), pixPath.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype nameLength = pixPath.size() - nameStart;
    if (nameLength == 0)
        return Error::refused(QStringLiteral("\"%1\" names no file, so it has no backup.").arg(pixPath));
    // Only a real extension is replaced: cutting four characters off a
    // shorter name would reach into the folder's name.
    const bool hasExtension = nameLength > 4 && pixPath[pixPath.size() - 4] == QLatin1Char('.');
    // "a.pix" becomes "a", while ".pix", only four characters long, stays whole and gets
    // ".pix.BAK". Any extension of three characters is cut, not just "pix".
    const QString base = hasExtension ? pixPath.chopped(4) : pixPath;
    // For "X.OLD" the base is "X", so the working name comes out as "X.OLD" again, which the
    // comparison below catches.
    RewriteNames names{base + QStringLiteral(".BAK"), base + QStringLiteral(".OLD")};
    // Compared without regard to case, as Windows names files.
    if (names.backup.compare(pixPath, Qt::CaseInsensitive) == 0 || names.working.compare(pixPath, Qt::CaseInsensitive) == 0)
        return Error::refused(QStringLiteral("%1 cannot be changed: its backup or working copy would have its own name.").arg(pixPath));
    return names;
}

Status rewriteFramePixels(const QString& pixPath, int frameNumber, const IndexedImage& pixels, FileOps& ops)
{
    return runRewrite(ops, pixPath, [&](QByteArrayView file) { return framePixelsPatch(file, frameNumber, pixels); });
}

Result<SeenFrameWrite> rewriteSeenFrame(const QString& pixPath, int frameNumber, const FrameSeen& seen, const IndexedImage& pixels,
                                        bool overwrite, FileOps& ops)
{
    // Set from inside the callback, since the Status of runRewrite cannot say which of the two
    // refusals happened.
    SeenFrameWrite outcome = SeenFrameWrite::Written;
    const Status written = runRewrite(ops, pixPath, [&](QByteArrayView file) -> Result<QList<Patch>> {
        Result<FrameLocation> frame = wholeFrame(file, frameNumber);
        if (!frame)
            return frame.failure();
        // Name and size come first, so the pixels are hashed only for a frame that matches, and
        // not at all when overwriting.
        if (frame->name != seen.name || frame->rowLength != seen.width || frame->height != seen.height)
            outcome = SeenFrameWrite::NotTheFrame;
        else if (!overwrite && pixelChecksum(readFramePixels(file, frame.value()).pixels) != seen.checksum)
            outcome = SeenFrameWrite::PixelsChanged;
        // An error returned here stops the rewrite before its backup step, so a refusal leaves no
        // new backup behind.
        if (outcome != SeenFrameWrite::Written)
            return Error::cancelled(); // told by the outcome
        return onePatch(frame.value(), pixels);
    });
    // Must be looked at before `written`, which in this case holds only the cancellation.
    if (outcome != SeenFrameWrite::Written)
        return outcome;
    if (!written)
        return written.failure();
    return SeenFrameWrite::Written;
}

namespace {

// The backup's bytes, read by what was opened without following a link, and
// checked again as read: the name may have changed hands since the look.
Status putBackupInPlace(FileOps& ops, const QString& backup, const QString& pix)
{
    const Result<FileBytes> bytes = ops.readFile(backup, Links::Refused);
    if (!bytes)
        return bytes.failure();
    if (!startsWithPixHeader(bytes->view()))
        return untrustedBackup(backup, QStringLiteral("not a PIX file"));
    // The file keeps its owner and permissions; a file gone since is given the backup's.
    const std::optional<FileFacts> now = factsAt(pix);
    Result<TempFile> staged = stageFile(ops, pix, {bytes->view()}, now && now->isFile() ? *now : bytes->facts());
    if (!staged)
        return staged.failure();
    // Up to this commit the backup's bytes are only staged, so a failure in an earlier step leaves
    // the PIX file as it was.
    return commitFile(ops, staged.value(), pix);
}

} // namespace

Result<RestoreDone> restoreBackup(const QString& pixPath, FileOps& ops)
{
    // Kept to the end of the function: the lock then also covers the deletion of the backup, and
    // the two references below point into it.
    const Result<LockedTarget> locked = lockRewriteTarget(ops, pixPath);
    if (!locked)
        return locked.failure();
    const QString& pix = locked->target.pix;
    const QString& backup = locked->target.names.backup;
    clearLeftovers(ops, pix, locked->target.names);
    const Result<BackupFound> found = checkBackup(ops, backup, pix);
    if (!found)
        return found.failure();
    if (found.value() == BackupFound::None)
        return Error::missing(QStringLiteral("Backup file not found: %1").arg(backup));
    if (Status copied = putBackupInPlace(ops, backup, pix); !copied)
        return copied.failure().reworded(QStringLiteral("Cannot restore %1 from its backup. %2").arg(pix, copied.error()));
    // The backup goes only after the commit has succeeded, so its bytes exist under at least one
    // name throughout. A failed deletion still counts as a restore, with the reason passed on in
    // backupKept.
    if (Status removed = ops.remove(backup); !removed)
        return RestoreDone{removed.failure().reworded(
            QStringLiteral("The file was restored, but its backup could not be deleted. %1").arg(removed.error()))};
    return RestoreDone{};
}

Status restoreFromBackup(const QString& pixPath, FileOps& ops)
{
    // A failure returned from here does not prove that the file is unchanged: it may have been
    // restored with its backup left behind. Callers that need to tell the two apart use
    // restoreBackup.
    Result<RestoreDone> restored = restoreBackup(pixPath, ops);
    if (!restored)
        return restored.failure();
    if (restored->backupKept)
        return *restored->backupKept;
    return {};
}

} // namespace quill
