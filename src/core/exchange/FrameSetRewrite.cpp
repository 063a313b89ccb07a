/*
 * Turns a list of numbered pictures into patches for one rewrite of a pix file. Both forms of
 * rewriteFrames hand runRewrite a callback that indexes the bytes it is given, compares the frames
 * with the planned ones if there are any, and checks each picture against its frame. The first
 * failure returns an error instead of the patches gathered so far, so the list is applied whole or
 * not at all.
 */
#include "core/exchange/FrameSetRewrite.h"

#include "core/exchange/RewriteSteps.h"
#include "core/pix/PixLayout.h"

#include <QSet>

namespace quill {

namespace {

QString frameLabel(int number, const FrameLocation& frame)
{
    return QStringLiteral("frame %1 \"%2\"").arg(number).arg(QString::fromLatin1(frame.name));
}

Status checkFrame(const FrameIndex& index, qint64 fileSize, int number, const IndexedImage& pixels)
{
    if (number < 0 || number >= index.frames.size()) {
        // A number past the last indexed frame may be missing because indexing stopped at an
        // error, so that error is the better answer. A frame that was indexed is accepted even if
        // the index has an error.
        if (!index.ok() && number >= 0)
            return Error{index.error};
        return Error{QStringLiteral("The file has no frame number %1: it holds %2 frames.").arg(number).arg(index.frames.size())};
    }
    const FrameLocation& frame = index.frames[number];
    // Pixels may end exactly at the end of the file: offset 100 with 64 pixels fits 164 bytes but
    // not 163.
    if (frame.pixelOffset + frame.pixelCount() > fileSize)
        return Error{QStringLiteral("The file is cut short: the pixels of %1 run past its end.").arg(frameLabel(number, frame))};
    if (frame.rowLength != pixels.width || frame.height != pixels.height)
        return Error{QStringLiteral("%1: the picture is %2 x %3 but the frame is %4 x %5.")
                         .arg(frameLabel(number, frame)).arg(pixels.width).arg(pixels.height).arg(frame.rowLength).arg(frame.height)};
    // Width and height are stored apart from the bytes, so matching sizes do not prove the length.
    // A patch of another length would not cover exactly the frame's pixels.
    if (pixels.pixels.size() != frame.pixelCount())
        return Error{QStringLiteral("%1: the new pixels are %2 bytes, not %3 x %4.")
                         .arg(frameLabel(number, frame)).arg(pixels.pixels.size()).arg(pixels.width).arg(pixels.height)};
    return {};
}

Status checkPlanned(const FrameIndex& index, const QList<FrameShape>& planned)
{
    // The lists are compared whole, so order and count matter too: two frames that changed places
    // are refused, since numbers chosen earlier would now mean other frames.
    QList<FrameShape> found;
    for (const FrameLocation& frame : index.frames)
        found.append({frame.name, frame.rowLength, frame.height});
    if (found != planned)
        return Error{QStringLiteral("The file was changed by another program while its pictures were read: its frames are not "
                                    "the ones the pictures were judged for. Nothing was imported; try again.")};
    return {};
}

Result<QList<Patch>> framePatches(QByteArrayView file, const QList<std::pair<int, IndexedImage>>& frames,
                                  const QList<FrameShape>* planned)
{
    const FrameIndex index = indexFrames(file);
    if (planned) {
        if (Status same = checkPlanned(index, *planned); !same)
            return same.failure();
    }
    QSet<int> seen;
    QList<Patch> patches;
    for (const auto& [number, pixels] : frames) {
        // Two pictures for one frame would give two patches at the same offset, with nothing to
        // say which one counts.
        if (seen.contains(number))
            return Error{QStringLiteral("Frame %1 is given twice.").arg(number)};
        seen.insert(number);
        if (Status checked = checkFrame(index, file.size(), number, pixels); !checked)
            return checked.failure();
        // The loop binds by reference, so these bytes belong to the caller's list, which lasts
        // through the whole rewrite.
        patches.append({index.frames[number].pixelOffset, pixels.pixels});
    }
    return patches;
}

} // namespace

Status rewriteFrames(const QString& pixPath, const QList<std::pair<int, IndexedImage>>& frames, FileOps& ops)
{
    if (frames.isEmpty())
        return {};
    return runRewrite(ops, pixPath, [&](QByteArrayView file) { return framePatches(file, frames, nullptr); });
}

Status rewriteFrames(const QString& pixPath, const QList<std::pair<int, IndexedImage>>& frames, const QList<FrameShape>& planned,
                     FileOps& ops)
{
    // Returns before `planned` is compared, so with no pictures a changed file is not reported.
    if (frames.isEmpty())
        return {};
    return runRewrite(ops, pixPath, [&](QByteArrayView file) { return framePatches(file, frames, &planned); });
}

} // namespace quill
