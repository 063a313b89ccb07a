#include "core/exchange/RewriteSteps.h"

#include "core/exchange/FileLock.h"
#include "core/exchange/PixRewrite.h"
#include "core/exchange/RewriteTarget.h"

namespace quill {

namespace {

// One rewrite. Every failure goes through fail(), which takes away what this
// rewrite made beside the file, so the folder is left as it was found.
class Rewrite {
public:
    Rewrite(FileOps& ops, QString pixPath, RewriteNames names)
        : m_ops(ops), m_pix(std::move(pixPath)), m_names(std::move(names)) {}

    Status run(const ContentChange& change);

private:
    Status makeCopies();
    // Takes away what this run made beside the file: its working copy, and
    // the backup only when this run made it (it then equals the unchanged
    // file). A backup found at the start is never touched.
    Status fail(const QString& message);

    FileOps& m_ops;
    QString m_pix;
    RewriteNames m_names;
    bool m_madeBackup = false;
};

Status Rewrite::makeCopies()
{
    // Safe only under the lock: no other rewrite can be using them.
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

Status Rewrite::run(const ContentChange& change)
{
    if (Status copies = makeCopies(); !copies)
        return copies;
    Result<QByteArray> working = m_ops.readAll(m_names.working);
    if (!working)
        return fail(QStringLiteral("Cannot read the working copy. %1").arg(working.error()));
    QByteArray content = std::move(working).value();
    if (Status changed = change(content); !changed)
        return fail(changed.error());

    // The new file is whole on disk before anything else goes.
    Result<QString> staged = stageFile(m_ops, m_pix, content);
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

Status runRewrite(FileOps& ops, const QString& pixPath, const ContentChange& change)
{
    Result<RewriteTarget> target = rewriteTarget(pixPath);
    if (!target)
        return Error{target.error()};
    // Held until the new file is in place: whatever another writer did
    // before, this rewrite reads the file afresh after it.
    Result<FileLock> lock = FileLock::acquire(target->lock, pixPath, ops.lockWait());
    if (!lock)
        return Error{lock.error()};
    return Rewrite(ops, target->pix, target->names).run(change);
}

} // namespace quill
