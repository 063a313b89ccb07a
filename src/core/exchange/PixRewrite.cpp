#include "core/exchange/PixRewrite.h"

#include "core/exchange/BmpImport.h"
#include "core/exchange/FileLock.h"
#include "core/exchange/RewriteSteps.h"
#include "core/exchange/RewriteTarget.h"
#include "core/pix/PixLayout.h"

#include <algorithm>
#include <cstring>

namespace quill {

namespace {

Status replaceFramePixels(QByteArray& content, int frameNumber, const IndexedImage& pixels)
{
    Result<FrameLocation> frame = wholeFrame(content, frameNumber);
    if (!frame)
        return Error{frame.error()};
    if (frame->rowLength != pixels.width || frame->height != pixels.height)
        return Error{QStringLiteral("The picture is %1 x %2 but the frame is %3 x %4.")
                         .arg(pixels.width).arg(pixels.height).arg(frame->rowLength).arg(frame->height)};
    if (pixels.pixels.size() != frame->pixelCount())
        return Error{QStringLiteral("The new pixels are %1 bytes, not %2 x %3.")
                         .arg(pixels.pixels.size()).arg(pixels.width).arg(pixels.height)};
    std::memcpy(content.data() + frame->pixelOffset, pixels.pixels.constData(), size_t(frame->pixelCount()));
    return {};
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
    return runRewrite(ops, pixPath, [&](QByteArray& content) { return replaceFramePixels(content, frameNumber, pixels); });
}

Status restoreFromBackup(const QString& pixPath, FileOps& ops)
{
    Result<RewriteTarget> target = rewriteTarget(pixPath);
    if (!target)
        return Error{target.error()};
    Result<FileLock> lock = FileLock::acquire(target->lock, pixPath, ops.lockWait());
    if (!lock)
        return Error{lock.error()};
    const QString& pix = target->pix;
    const QString& backup = target->names.backup;
    removeStaleTemps(ops, pix);
    if (!ops.exists(backup))
        return Error{QStringLiteral("Backup file not found: %1").arg(backup)};
    if (Status copied = copyFile(ops, backup, pix); !copied)
        return Error{QStringLiteral("Cannot restore %1 from its backup. %2").arg(pix, copied.error())};
    if (Status removed = ops.remove(backup); !removed)
        return Error{QStringLiteral("The file was restored, but its backup could not be deleted. %1").arg(removed.error())};
    return {};
}

Status importIntoFrame(const QString& pixPath, int frameNumber, const QString& picturePath, const FrameDecoder& decode, FileOps& ops)
{
    Result<QByteArray> pix = ops.readAll(pixPath);
    if (!pix)
        return Error{pix.error()};
    Result<FrameLocation> frame = wholeFrame(pix.value(), frameNumber);
    if (!frame)
        return Error{frame.error()};
    Result<QByteArray> file = ops.readAll(picturePath);
    if (!file)
        return Error{file.error()};
    Result<IndexedImage> image = decode(file.value(), frame->rowLength, frame->height);
    if (!image)
        return Error{image.error()};
    return rewriteFramePixels(pixPath, frameNumber, image.value(), ops);
}

Status importBmpIntoFrame(const QString& pixPath, int frameNumber, const QString& bmpPath, FileOps& ops)
{
    return importIntoFrame(pixPath, frameNumber, bmpPath, decodeBmpForFrame, ops);
}

} // namespace quill
