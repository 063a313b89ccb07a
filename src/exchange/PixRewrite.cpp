#include "exchange/PixRewrite.h"

#include "exchange/BmpImport.h"
#include "pix/PixLayout.h"

#include <cstring>

namespace quill {

namespace {

// The frame by number, found afresh in `bytes`, with all of its pixels inside
// the file: a rewrite keeps the file's length, so it cannot extend a frame
// that a truncated file has lost.
Result<FrameLocation> wholeFrame(QByteArrayView bytes, int frameNumber)
{
    const FrameIndex index = indexFrames(bytes);
    if (frameNumber < 0 || frameNumber >= index.frames.size()) {
        if (!index.ok() && frameNumber >= 0)
            return Error{index.error};
        return Error{QStringLiteral("The file has no frame number %1: it holds %2 frames.").arg(frameNumber).arg(index.frames.size())};
    }
    const FrameLocation& frame = index.frames[frameNumber];
    if (frame.pixelOffset + frame.pixelCount() > bytes.size())
        return Error{QStringLiteral("The file is cut short: the pixels of frame \"%1\" run past its end.")
                         .arg(QString::fromLatin1(frame.name))};
    return frame;
}

Result<QByteArray> withFramePixels(QByteArrayView file, int frameNumber, const IndexedImage& pixels)
{
    Result<FrameLocation> frame = wholeFrame(file, frameNumber);
    if (!frame)
        return Error{frame.error()};
    if (frame->rowLength != pixels.width || frame->height != pixels.height)
        return Error{QStringLiteral("The picture is %1 x %2 but the frame is %3 x %4.")
                         .arg(pixels.width).arg(pixels.height).arg(frame->rowLength).arg(frame->height)};
    if (pixels.pixels.size() != frame->pixelCount())
        return Error{QStringLiteral("The new pixels are %1 bytes, not %2 x %3.")
                         .arg(pixels.pixels.size()).arg(pixels.width).arg(pixels.height)};
    QByteArray content = file.toByteArray();
    std::memcpy(content.data() + frame->pixelOffset, pixels.pixels.constData(), size_t(frame->pixelCount()));
    return content;
}

// One rewrite. Every failure goes through fail(), which takes away what this
// rewrite made beside the file, so the folder is left as it was found.
class Rewrite {
public:
    Rewrite(FileOps& ops, QString pixPath, RewriteNames names)
        : m_ops(ops), m_pix(std::move(pixPath)), m_names(std::move(names)) {}

    Status run(int frameNumber, const IndexedImage& pixels);

private:
    Status makeCopies();
    Status fail(const QString& message);

    FileOps& m_ops;
    QString m_pix;
    RewriteNames m_names;
    bool m_madeBackup = false;
};

Status Rewrite::makeCopies()
{
    for (const QString& target : {m_pix, m_names.working, m_names.backup})
        removeStaleTemps(m_ops, target);
    // A working copy left by an interrupted rewrite is replaced.
    if (Status copied = copyFile(m_ops, m_pix, m_names.working); !copied)
        return fail(QStringLiteral("Cannot make the working copy %1. %2").arg(m_names.working, copied.error()));
    // The backup keeps the file from before its first change: once made, never touched.
    if (m_ops.exists(m_names.backup))
        return {};
    if (Status backedUp = copyFile(m_ops, m_pix, m_names.backup); !backedUp)
        return fail(QStringLiteral("Cannot make the backup %1. %2").arg(m_names.backup, backedUp.error()));
    m_madeBackup = true;
    return {};
}

Status Rewrite::run(int frameNumber, const IndexedImage& pixels)
{
    if (Status copies = makeCopies(); !copies)
        return copies;
    Result<QByteArray> working = m_ops.readAll(m_names.working);
    if (!working)
        return fail(QStringLiteral("Cannot read the working copy. %1").arg(working.error()));
    Result<QByteArray> content = withFramePixels(working.value(), frameNumber, pixels);
    if (!content)
        return fail(content.error());

    // The new file is whole on disk before anything else goes.
    Result<QString> staged = stageFile(m_ops, m_pix, content.value());
    if (!staged)
        return fail(QStringLiteral("Cannot write the new %1. %2").arg(m_pix, staged.error()));
    if (Status removed = m_ops.remove(m_names.working); !removed) {
        static_cast<void>(m_ops.remove(staged.value()));
        return fail(QStringLiteral("Cannot delete the working copy. %1").arg(removed.error()));
    }
    if (Status committed = commitFile(m_ops, staged.value(), m_pix); !committed)
        return fail(QStringLiteral("Cannot replace %1. %2").arg(m_pix, committed.error()));
    return {};
}

Status Rewrite::fail(const QString& message)
{
    static_cast<void>(m_ops.remove(m_names.working));
    // A backup made by this rewrite equals the unchanged file; removing it
    // leaves the file as if nothing had been tried.
    if (m_madeBackup)
        static_cast<void>(m_ops.remove(m_names.backup));
    return Error{message};
}

} // namespace

Result<RewriteNames> rewriteNames(const QString& pixPath)
{
    if (pixPath.size() < 4)
        return Error{QStringLiteral("The name \"%1\" is too short to form the name of its backup.").arg(pixPath)};
    const QString base = pixPath.chopped(4);
    RewriteNames names{base + QStringLiteral(".BAK"), base + QStringLiteral(".OLD")};
    // Compared without regard to case, as Windows names files.
    if (names.backup.compare(pixPath, Qt::CaseInsensitive) == 0 || names.working.compare(pixPath, Qt::CaseInsensitive) == 0)
        return Error{QStringLiteral("%1 cannot be changed: its backup or working copy would have its own name.").arg(pixPath)};
    return names;
}

Status rewriteFramePixels(const QString& pixPath, int frameNumber, const IndexedImage& pixels, FileOps& ops)
{
    Result<RewriteNames> names = rewriteNames(pixPath);
    if (!names)
        return Error{names.error()};
    return Rewrite(ops, pixPath, std::move(names.value())).run(frameNumber, pixels);
}

Status restoreFromBackup(const QString& pixPath, FileOps& ops)
{
    Result<RewriteNames> names = rewriteNames(pixPath);
    if (!names)
        return Error{names.error()};
    removeStaleTemps(ops, pixPath);
    if (!ops.exists(names->backup))
        return Error{QStringLiteral("Backup file not found: %1").arg(names->backup)};
    if (Status copied = copyFile(ops, names->backup, pixPath); !copied)
        return Error{QStringLiteral("Cannot restore %1 from its backup. %2").arg(pixPath, copied.error())};
    if (Status removed = ops.remove(names->backup); !removed)
        return Error{QStringLiteral("The file was restored, but its backup could not be deleted. %1").arg(removed.error())};
    return {};
}

Status importBmpIntoFrame(const QString& pixPath, int frameNumber, const QString& bmpPath, FileOps& ops)
{
    Result<QByteArray> pix = ops.readAll(pixPath);
    if (!pix)
        return Error{pix.error()};
    Result<FrameLocation> frame = wholeFrame(pix.value(), frameNumber);
    if (!frame)
        return Error{frame.error()};
    Result<QByteArray> bmp = ops.readAll(bmpPath);
    if (!bmp)
        return Error{bmp.error()};
    Result<IndexedImage> image = decodeBmpForFrame(bmp.value(), frame->rowLength, frame->height);
    if (!image)
        return Error{image.error()};
    return rewriteFramePixels(pixPath, frameNumber, image.value(), ops);
}

} // namespace quill
