#include "core/exchange/PixRewrite.h"

#include "core/exchange/BackupCheck.h"
#include "core/exchange/BmpImport.h"
#include "core/exchange/FileLock.h"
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

Result<QList<Patch>> onePatch(const FrameLocation& frame, const IndexedImage& pixels)
{
    Result<Patch> patch = framePatch(frame, pixels);
    if (!patch)
        return Error{patch.error()};
    return QList<Patch>{patch.value()};
}

Result<QList<Patch>> framePixelsPatch(QByteArrayView file, int frameNumber, const IndexedImage& pixels)
{
    Result<FrameLocation> frame = wholeFrame(file, frameNumber);
    if (!frame)
        return Error{frame.error()};
    return onePatch(frame.value(), pixels);
}

} // namespace

Result<RewriteNames> rewriteNames(const QString& pixPath)
{
    const qsizetype nameStart = std::max(pixPath.lastIndexOf(QLatin1Char('/')), pixPath.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype nameLength = pixPath.size() - nameStart;
    if (nameLength == 0)
        return Error{QStringLiteral("\"%1\" names no file, so it has no backup.").arg(pixPath)};
    // Only a real extension is replaced: cutting four characters off a
    // shorter name would reach into the folder's name.
    const bool hasExtension = nameLength > 4 && pixPath[pixPath.size() - 4] == QLatin1Char('.');
    const QString base = hasExtension ? pixPath.chopped(4) : pixPath;
    RewriteNames names{base + QStringLiteral(".BAK"), base + QStringLiteral(".OLD")};
    // Compared without regard to case, as Windows names files.
    if (names.backup.compare(pixPath, Qt::CaseInsensitive) == 0 || names.working.compare(pixPath, Qt::CaseInsensitive) == 0)
        return Error{QStringLiteral("%1 cannot be changed: its backup or working copy would have its own name.").arg(pixPath)};
    return names;
}

Status rewriteFramePixels(const QString& pixPath, int frameNumber, const IndexedImage& pixels, FileOps& ops)
{
    return runRewrite(ops, pixPath, [&](QByteArrayView file) { return framePixelsPatch(file, frameNumber, pixels); });
}

Result<SeenFrameWrite> rewriteSeenFrame(const QString& pixPath, int frameNumber, const FrameSeen& seen, const IndexedImage& pixels,
                                        bool overwrite, FileOps& ops)
{
    SeenFrameWrite outcome = SeenFrameWrite::Written;
    const Status written = runRewrite(ops, pixPath, [&](QByteArrayView file) -> Result<QList<Patch>> {
        Result<FrameLocation> frame = wholeFrame(file, frameNumber);
        if (!frame)
            return Error{frame.error()};
        if (frame->name != seen.name || frame->rowLength != seen.width || frame->height != seen.height)
            outcome = SeenFrameWrite::NotTheFrame;
        else if (!overwrite && pixelChecksum(readFramePixels(file, frame.value()).pixels) != seen.checksum)
            outcome = SeenFrameWrite::PixelsChanged;
        if (outcome != SeenFrameWrite::Written)
            return Error{}; // told by the outcome
        return onePatch(frame.value(), pixels);
    });
    if (outcome != SeenFrameWrite::Written)
        return outcome;
    if (!written)
        return Error{written.error()};
    return SeenFrameWrite::Written;
}

namespace {

// The backup's bytes, read by what was opened without following a link, and
// checked again as read: the name may have changed hands since the look.
Status putBackupInPlace(FileOps& ops, const QString& backup, const QString& pix)
{
    const Result<FileBytes> bytes = ops.readFile(backup, Links::Refused);
    if (!bytes)
        return Error{bytes.error()};
    if (!startsWithPixHeader(bytes->view()))
        return untrustedBackup(backup, QStringLiteral("not a PIX file"));
    // The file keeps its owner and permissions; a file gone since is given the backup's.
    const std::optional<FileFacts> now = factsAt(pix);
    Result<TempFile> staged = stageFile(ops, pix, {bytes->view()}, now && now->isFile() ? *now : bytes->facts());
    if (!staged)
        return Error{staged.error()};
    return commitFile(ops, staged.value(), pix);
}

} // namespace

RestoreReport restoreFromBackupReported(const QString& pixPath, FileOps& ops)
{
    Result<RewriteTarget> target = rewriteTarget(pixPath);
    if (!target)
        return {RestoreEnd::NotRestored, target.error()};
    Result<FileLock> lock = FileLock::acquire(target->lock, pixPath, ops.lockWait());
    if (!lock)
        return {RestoreEnd::NotRestored, lock.error()};
    const QString& pix = target->pix;
    const QString& backup = target->names.backup;
    clearLeftovers(ops, pix, target->names);
    const Result<BackupFound> found = checkBackup(ops, backup, pix);
    if (!found)
        return {RestoreEnd::NotRestored, found.error()};
    if (found.value() == BackupFound::None)
        return {RestoreEnd::NoBackup, QStringLiteral("Backup file not found: %1").arg(backup)};
    if (Status copied = putBackupInPlace(ops, backup, pix); !copied)
        return {RestoreEnd::NotRestored, QStringLiteral("Cannot restore %1 from its backup. %2").arg(pix, copied.error())};
    if (Status removed = ops.remove(backup); !removed)
        return {RestoreEnd::BackupKept, QStringLiteral("The file was restored, but its backup could not be deleted. %1").arg(removed.error())};
    return {};
}

Status restoreFromBackup(const QString& pixPath, FileOps& ops)
{
    RestoreReport report = restoreFromBackupReported(pixPath, ops);
    if (report.end == RestoreEnd::Restored)
        return {};
    return Error{std::move(report.error)};
}

Status importIntoFrame(const QString& pixPath, int frameNumber, const QString& picturePath, const FrameDecoder& decode, FileOps& ops)
{
    // Read before the lock is taken: it needs no lock, and its failures come first.
    Result<FileBytes> picture = ops.readFile(picturePath, Links::Followed);
    if (!picture)
        return Error{picture.error()};
    // The frame's size is known only once the file is read under the lock.
    IndexedImage pixels;
    return runRewrite(ops, pixPath, [&](QByteArrayView file) -> Result<QList<Patch>> {
        Result<FrameLocation> frame = wholeFrame(file, frameNumber);
        if (!frame)
            return Error{frame.error()};
        Result<IndexedImage> image = decode(picture->view(), frame->rowLength, frame->height);
        if (!image)
            return Error{image.error()};
        pixels = std::move(image).value();
        return onePatch(frame.value(), pixels);
    });
}

Status importBmpIntoFrame(const QString& pixPath, int frameNumber, const QString& bmpPath, FileOps& ops)
{
    return importIntoFrame(pixPath, frameNumber, bmpPath, decodeBmpForFrame, ops);
}

} // namespace quill
