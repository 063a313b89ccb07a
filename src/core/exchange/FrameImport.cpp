/*
 * Puts one picture into one frame of a pix file, choosing the frame and its pixels from the bytes
 * the rewrite hands over rather than from an earlier read. A plan is made first with planFor();
 * importUnderLock then has writeFoundFrame find the frame, and its callback reuses that plan or
 * makes a new one for the size found. The resulting pixels become a splice when the frame may
 * change size, and a patch otherwise. An error at any of these steps is returned from the
 * rewrite's callback in place of a change.
 */
#include "core/exchange/FrameImport.h"

#include "core/exchange/RewriteSteps.h"
#include "core/pix/PixEdit.h"

namespace quill {

namespace {

// The plan that holds for the frame as the lock shows it.
ImportPlan planUnderLock(const FrameImport& import, const FrameLocation& frame)
{
    const QSize size(frame.rowLength, frame.height);
    // With a picture and plan of 64 x 64, a frame still 64 x 64 gets the plan as it is. If it is
    // now 64 x 32 and `resize` is off, planning again ends in a size refusal.
    if (import.resize || size == import.planned)
        return import.plan;
    return planImport(import.picture, size, import.game, import.choice);
}

} // namespace

Result<int> frameNamed(const PixDocument& file, int number, const QByteArray& name)
{
    // The number settles which frame is meant when names repeat: in A, B, A, number 2 with name A
    // gives 2, while number 1 gives 0. The range test must come before location().
    if (number >= 0 && number < file.frameCount() && file.location(number).name == name)
        return number;
    for (int k = 0; k < file.frameCount(); ++k) {
        if (file.location(k).name == name)
            return k;
    }
    return Error::missing(QStringLiteral("The file no longer has a frame named %1.").arg(QString::fromLatin1(name)));
}

const ImportPlan& FrameImport::planFor(QSize frame)
{
    // Stored with the plan because planUnderLock compares only the size. After a change to
    // `picture`, `game` or `choice` this must be called again.
    planned = frame;
    plan = planImport(picture, frame, game, choice);
    return plan;
}

Status writeFoundFrame(const QString& pixPath, const FrameFinder& find, const FramePixels& decide, bool resize, FileOps& ops)
{
    IndexedImage pixels; // outlives the rewrite, as its patch must
    auto decided = [&](const PixDocument& file) -> Result<int> {
        const Result<int> k = find(file);
        if (!k)
            return k;
        // Found in the index the lock's read made: only its pixels are left to check.
        if (k.value() < 0 || k.value() >= file.frameCount())
            return Error::missing(QStringLiteral("The file has no frame number %1.").arg(k.value()));
        if (Status whole = pixelsInside(file.location(k.value()), file.bytes()); !whole)
            return whole.failure();
        Result<IndexedImage> made = decide(file, k.value());
        if (!made)
            return made.failure();
        pixels = std::move(made).value();
        return k;
    };
    // Both branches call `decided` before they use `pixels`, since that call fills it.
    if (resize) {
        return runSplicedRewrite(ops, pixPath, DocumentSplice([&](const PixDocument& file) -> Result<PixSplice> {
            const Result<int> k = decided(file);
            if (!k)
                return k.failure();
            return replaceFrameSplice(file.bytes(), file.index(), k.value(), pixels);
        }));
    }
    return runRewrite(ops, pixPath, DocumentChange([&](const PixDocument& file) -> Result<QList<Patch>> {
        const Result<int> k = decided(file);
        if (!k)
            return k.failure();
        const Result<Patch> patch = framePatch(file.location(k.value()), pixels);
        if (!patch)
            return patch.failure();
        return QList<Patch>{patch.value()};
    }));
}

Result<ImportPlan> importUnderLock(const QString& pixPath, const FrameFinder& find, const FrameImport& import, FileOps& ops)
{
    // Captured by reference below: writeFoundFrame returns only a Status, so this is how the plan
    // made under the lock gets out.
    ImportPlan held = import.plan;
    const Status written = writeFoundFrame(
        pixPath, find,
        [&](const PixDocument& file, int k) -> Result<IndexedImage> {
            held = planUnderLock(import, file.location(k));
            if (held.action == ImportAction::Refuse)
                return Error::cancelled(); // told by the plan
            return held.pixels();
        },
        import.resize, ops);
    // Tested before `written`, because a refusal also makes the write end as cancelled, and that
    // error would hide the plan's reason.
    if (held.action == ImportAction::Refuse)
        return held;
    if (!written)
        return written.failure();
    return held;
}

} // namespace quill
