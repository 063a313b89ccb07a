/*
 * Sends one frame of a PIX file out as a PNG work file and brings the edited picture back.
 * beginExternalEdit writes the PNG and returns a record with the frame's pixels as a baseline;
 * takeBackExternalEdit decodes the work file and either reports what still has to be decided or
 * goes on to commitExternalEdit, the step that writes to the PIX file. The baseline tells both
 * whether the picture was edited and whether the frame changed in the PIX file meanwhile, so
 * acceptTakenBack has to follow a finished edit before the same record is used again.
 */
#include "core/exchange/ExternalEdit.h"

#include "core/exchange/ExportNames.h"
#include "core/exchange/FrameImport.h"
#include "core/exchange/ExternalEditFiles.h"
#include "core/exchange/PixRewrite.h"
#include "core/exchange/RewriteSteps.h"
#include "core/pix/FileIo.h"
#include "core/pix/PixDocument.h"
#include "core/pix/PixEdit.h"
#include "core/pix/PixLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace quill {

namespace {

// The sizes count too: 2 x 8 and 4 x 4 pixels can hold the same 16 bytes.
bool samePixels(const IndexedImage& a, const IndexedImage& b)
{
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// A dot in first place starts no extension: "a.b.pix" gives "a.b", but ".pix" stays whole.
QString withoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// Carries the edited pixels along, so a caller can commit them again without decoding the picture
// anew.
EditResult changedMeanwhile(const IndexedImage& pixels, int frame, const QString& name)
{
    EditResult result;
    result.outcome = EditOutcome::ChangedMeanwhile;
    result.pixels = pixels;
    result.frame = frame;
    result.reason = QStringLiteral("The frame %1 was changed by another program since it went out to be edited.").arg(name);
    return result;
}

} // namespace

EditResult EditResult::refused(const QString& why)
{
    EditResult result;
    result.reason = why;
    return result;
}

Result<QString> externalEditFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        return Error{QStringLiteral("There is no folder for this program's work files.")};
    if (!QDir().mkpath(cache))
        return Error{QStringLiteral("Cannot make the folder %1.").arg(cache)};
    const QString folder = QDir(cache).filePath(QStringLiteral("edit"));
    if (Status made = makePrivateFolder(folder); !made)
        return made.failure();
    return folder;
}

// ROAD.PIX with the frame CAR.PIX gives "ROAD-CAR.png".
QString externalEditFileName(const QString& pixPath, const QByteArray& frameName)
{
    const QString pix = withoutExtension(QFileInfo(pixPath).fileName());
    const QString frame = withoutExtension(QString::fromLatin1(frameName));
    // Each part on its own: the cleaning keeps only what follows a frame name's last slash.
    return safeFileName(pix.toUtf8(), QStringLiteral("pix")) + QLatin1Char('-') + safeFileName(frame.toLatin1(), QStringLiteral("frame"))
        + QStringLiteral(".png");
}

// The caller takes `earlier` and asks again later; equal stamps mean no change showed in between.
// A missing file never counts as settled, even when it was missing before.
bool hasSettled(const QString& path, const FileStamp& earlier)
{
    const FileStamp now = FileStamp::of(path);
    return now.exists() && now == earlier;
}

// All checks and the encoding come before the old work file is removed, so a failure up to there
// leaves that file in place.
Result<ExternalEdit> beginExternalEdit(const QString& pixPath, int frame, const Palette& game, const PictureCodecs& codecs)
{
    const Result<PixDocumentPtr> pix = PixDocument::open(pixPath, DocumentBytes::Mapped);
    if (!pix)
        return pix.failure();
    if (frame < 0 || frame >= pix.value()->frameCount())
        return Error{QStringLiteral("The file has no frame #%1.").arg(frame)};
    Result<IndexedImage> pixels = pix.value()->frame(frame);
    if (!pixels)
        return pixels.failure();
    if (pixels->isNull())
        return Error{QStringLiteral("The frame %1 has no pixels to edit.").arg(pix.value()->frameName(frame))};
    const Result<QByteArray> png = codecs.encodeIndexedPng(pixels.value(), game.colourTable(), std::nullopt);
    if (!png)
        return png.failure();
    const Result<QString> folder = externalEditFolder();
    if (!folder)
        return folder.failure();

    ExternalEdit edit;
    edit.pixPath = pixPath;
    edit.frame = frame;
    edit.frameName = pix.value()->location(frame).name;
    // Empties `pixels`, so the PNG must be encoded before this.
    edit.baseline = std::move(pixels).value();
    edit.workFile = QDir(folder.value()).filePath(externalEditFileName(pixPath, edit.frameName));
    // A new file in the private folder, whatever an earlier edit left under the name.
    static_cast<void>(QFile::remove(edit.workFile));
    if (Status written = writeNewFileAtomically(edit.workFile, png.value()); !written)
        return written.failure();
    // Stamped after the write; an earlier stamp would make this program's own write look like an
    // edit.
    edit.taken = FileStamp::of(edit.workFile);
    return edit;
}

EditResult takeBackExternalEdit(const ExternalEdit& edit, const std::optional<Palette>& game, ImportChoice choice,
                                const PictureCodecs& codecs, EditSize size)
{
    if (!FileStamp::of(edit.workFile).exists())
        return EditResult::refused(QStringLiteral("The picture %1 is no longer there.").arg(QDir::toNativeSeparators(edit.workFile)));
    const Result<QByteArray> file = readWholeFile(edit.workFile);
    if (!file)
        return EditResult::refused(file.error());
    const Result<DecodedPicture> picture = codecs.decodePicture(file.value());
    if (!picture)
        return EditResult::refused(picture.error());
    // For a 64 x 32 baseline, EditSize::Frame asks for 64 x 32 whatever came back; otherwise the
    // picture's own size is asked for, so it cannot differ.
    const QSize frame = size == EditSize::Frame ? QSize(edit.baseline.width, edit.baseline.height) : picture->size();

    EditResult result;
    result.plan = planImport(picture.value(), frame, game, choice);
    result.frame = edit.frame;
    switch (result.plan.action) {
    case ImportAction::Keep:
        break;
    // Nothing is written yet: the matched pixels go back for the caller to accept and commit.
    case ImportAction::NeedsMatching:
        result.outcome = EditOutcome::NeedsColours;
        result.pixels = result.plan.match.image;
        return result;
    case ImportAction::Refuse:
        // A new size is offered only when the picture's size is known; any other refusal is final.
        result.outcome = result.plan.refusal == Refusal::SizeDiffers && result.plan.pictureSize.isValid() ? EditOutcome::NeedsSize
                                                                                                           : EditOutcome::Refused;
        result.reason = result.plan.reason;
        return result;
    }
    // Compared with the baseline, not the PIX file, so a picture saved without changes causes no
    // write.
    if (samePixels(result.plan.indices, edit.baseline)) {
        result.outcome = EditOutcome::Unchanged;
        result.pixels = edit.baseline;
        return result;
    }
    return commitExternalEdit(edit, result.plan.indices);
}

// Finds the frame anew by number and name, as the file may have changed since; the result carries
// the number actually written.
EditResult commitExternalEdit(const ExternalEdit& edit, const IndexedImage& pixels, Meanwhile meanwhile)
{
    int number = -1;
    bool changed = false;
    const Status written = writeFoundFrame(
        edit.pixPath, [&](const PixDocument& file) { return frameNamed(file, edit.frame, edit.frameName); },
        [&](const PixDocument& file, int k) -> Result<IndexedImage> {
            number = k;
            // Checked on the document the rewrite itself hands in, not on a separate reading that
            // could be out of date by the time of writing.
            if (meanwhile == Meanwhile::Refuse && !samePixels(readFramePixels(file.bytes(), file.location(k)), edit.baseline)) {
                changed = true;
                return Error::cancelled(); // told as ChangedMeanwhile
            }
            return pixels;
        },
        true);
    // Must come before the test of `written`: the cancelling makes that fail too, and the change
    // would be told as a plain refusal.
    if (changed)
        return changedMeanwhile(pixels, number, QString::fromLatin1(edit.frameName));
    if (!written)
        return EditResult::refused(written.error());
    EditResult result;
    result.outcome = EditOutcome::Done;
    result.pixels = pixels;
    result.frame = number;
    return result;
}

// Without the new baseline, a second commit under Meanwhile::Refuse would take the first one's
// pixels for another program's change.
void acceptTakenBack(ExternalEdit& edit, const EditResult& result)
{
    if (result.outcome != EditOutcome::Done)
        return;
    edit.baseline = result.pixels;
    edit.frame = result.frame;
}

} // namespace quill
