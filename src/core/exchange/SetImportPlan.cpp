#include "core/exchange/SetImportPlan.h"

#include "core/exchange/ExportNames.h"
#include "core/exchange/Manifest.h"
#include "core/pix/FileIo.h"
#include "core/pix/PixDocument.h"
#include "core/pix/PixLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace quill {

namespace {

// The folder's entries by upper-cased name, as the game's names are matched.
// Every kind is listed: a FIFO or a folder under a picture's name is a
// picture that cannot be read, which refuses the set, not one that is missing.
class FolderFiles {
public:
    explicit FolderFiles(const QDir& dir)
    {
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
            m_names.insert(name.toUpper(), name);
    }

    // The file's name as the folder spells it; empty when it is not there.
    QString find(const QString& name) const { return m_names.value(name.toUpper()); }

private:
    QHash<QString, QString> m_names;
};

// No picture fits a frame of width or height 0, and the exports write none
// for it: such a frame looks for no file and takes no manifest entry, so the
// frames after it still find their own.
bool takesPicture(const FrameLocation& frame)
{
    return frame.pixelCount() > 0;
}

// Two entries for one frame number leave one of them unused without a word.
Status checkFrameNumbers(const QList<ManifestFrame>& sorted, const QString& manifestName)
{
    for (qsizetype k = 1; k < sorted.size(); ++k) {
        if (sorted[k].index == sorted[k - 1].index)
            return Error{QStringLiteral("The manifest %1 lists frame %2 twice (as \"%3\" with %4 and as \"%5\" with %6), so "
                                        "which picture is meant is not known; nothing was imported.")
                             .arg(manifestName).arg(sorted[k].index)
                             .arg(QString::fromLatin1(sorted[k - 1].name), sorted[k - 1].file, QString::fromLatin1(sorted[k].name),
                                  sorted[k].file)};
    }
    return {};
}

// The picture file each frame was exported to, by the manifest: the n-th
// frame of a name takes the n-th entry of that name. A name with more entries
// than the file has frames of it (that take a picture) would have the first
// ones taken whichever frame went away, so that is refused.
Result<QStringList> picturesByManifest(const FrameIndex& index, Manifest manifest, const QString& manifestName)
{
    std::stable_sort(manifest.frames.begin(), manifest.frames.end(),
                     [](const ManifestFrame& a, const ManifestFrame& b) { return a.index < b.index; });
    if (Status numbers = checkFrameNumbers(manifest.frames, manifestName); !numbers)
        return Error{numbers.error()};
    QHash<QByteArray, QStringList> byName;
    for (const ManifestFrame& entry : manifest.frames)
        byName[entry.name].append(entry.file);
    const QHash<QByteArray, QStringList> entries = byName;
    QHash<QByteArray, int> frames;
    QStringList files;
    for (const FrameLocation& frame : index.frames) {
        QStringList& left = byName[frame.name];
        frames[frame.name] += takesPicture(frame);
        files.append(left.isEmpty() || !takesPicture(frame) ? QString() : left.takeFirst());
    }
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        const qsizetype named = entries.value(it.key()).size();
        if (!it->isEmpty() && named > 1 && frames.value(it.key()) > 0)
            return Error{QStringLiteral("The manifest %1 names frame \"%2\" %3 times, but the file has %4 such frames, so which "
                                        "pictures are meant is not known; nothing was imported.")
                             .arg(manifestName, QString::fromLatin1(it.key())).arg(named).arg(frames.value(it.key()))};
    }
    return files;
}

QStringList picturesByDefaultNames(const FrameIndex& index, const FolderFiles& folder)
{
    SetExportNamer bmpNames;
    SetExportNamer pngNames(QStringLiteral("png"));
    QStringList files;
    for (int k = 0; k < index.frames.size(); ++k) {
        // Named all the same, as the set export names it, for the names after it.
        const QString bmp = bmpNames.nameFor(index.frames[k].name, k);
        const QString png = pngNames.nameFor(index.frames[k].name, k);
        files.append(!takesPicture(index.frames[k]) ? QString() : folder.find(bmp).isEmpty() ? png : bmp);
    }
    return files;
}

qint64 changedPixels(const IndexedImage& before, const IndexedImage& after)
{
    qint64 changed = 0;
    for (qsizetype p = 0; p < before.pixels.size() && p < after.pixels.size(); ++p)
        changed += before.pixels[p] != after.pixels[p];
    return changed;
}

FrameCheck checkFor(const ImportPlan& verdict)
{
    switch (verdict.refusal) {
    case Refusal::None: return verdict.action == ImportAction::NeedsMatching ? FrameCheck::Matched : FrameCheck::Ok;
    case Refusal::SizeDiffers: return FrameCheck::SizeDiffers;
    case Refusal::ColoursDiffer:
    case Refusal::NoIndices:
    case Refusal::NoGamePalette: return FrameCheck::ColoursDiffer;
    case Refusal::Damaged: break;
    }
    return FrameCheck::Unusable;
}

// Reads one frame's picture and plans it against the frame.
// `found` is the picture's name as the folder spells it, empty when it is not there.
FramePlan planFrame(int k, const PixDocument& pix, const QDir& dir, const QString& expected, const QString& found,
                    const SetImportRule& rule, const PictureDecoder& decode, IndexedImage& pixels)
{
    const FrameLocation& frame = pix.location(k);
    FramePlan plan;
    plan.index = k;
    plan.name = frame.name;
    plan.width = frame.rowLength;
    plan.height = frame.height;
    plan.picture = found.isEmpty() ? expected : found;
    if (found.isEmpty())
        return plan;
    Result<QByteArray> file = readWholeFile(dir.filePath(found));
    const QSize size(frame.rowLength, frame.height);
    const Result<DecodedPicture> picture = file ? decode(file.value()) : Result<DecodedPicture>(Error{file.error()});
    ImportPlan verdict = picture ? planImport(picture.value(), size, rule.game, rule.choice) : refusedPicture(picture.error());
    plan.check = checkFor(verdict);
    plan.fit = verdict.fit;
    plan.refusal = verdict.refusal;
    plan.problem = verdict.reason;
    plan.pictureWidth = verdict.pictureSize.width();
    plan.pictureHeight = verdict.pictureSize.height();
    if (verdict.action == ImportAction::Refuse)
        return plan;
    plan.exact = verdict.match.exact;
    plan.moved = verdict.match.moved;
    plan.approximated = verdict.match.approximated;
    const Result<IndexedImage> before = pix.frame(k);
    pixels = verdict.pixels();
    plan.changedPixels = before ? changedPixels(before.value(), pixels) : pixels.pixels.size();
    return plan;
}

// Each frame's picture file, by the manifest when the folder has one.
Result<QStringList> picturesFor(const FrameIndex& index, const QDir& folder, const FolderFiles& files, bool& byManifest)
{
    const QString manifestName = files.find(QString::fromLatin1(kManifestFileName));
    byManifest = !manifestName.isEmpty();
    if (!byManifest)
        return picturesByDefaultNames(index, files);
    // Read as any picture is: a FIFO or a folder of that name is refused, not waited on or passed over.
    const QString path = folder.filePath(manifestName);
    Result<QByteArray> bytes = readWholeFile(path, kMaxManifestBytes);
    Result<Manifest> manifest = bytes ? decodeManifest(bytes.value()) : Result<Manifest>(Error{bytes.error()});
    if (!manifest)
        return Error{manifest.error()};
    return picturesByManifest(index, std::move(manifest).value(), QDir::toNativeSeparators(path));
}

} // namespace

Result<SetImportPlan> planSetImportWith(const PictureDecoder& decode, const QString& pixPath, const QString& dir,
                                        const SetImportRule& rule, const PlanProgress& progress)
{
    if (!QFileInfo(dir).isDir())
        return Error{QStringLiteral("%1 is not a folder.").arg(QDir::toNativeSeparators(dir))};
    const Result<PixDocumentPtr> pix = PixDocument::open(pixPath);
    if (!pix)
        return Error{pix.error()};
    const PixDocument& document = *pix.value();
    if (!document.complete())
        return Error{QStringLiteral("Only a whole file can take a frame set: %1").arg(document.index().error)};

    const QDir folder(dir);
    const FolderFiles files(folder);
    SetImportPlan plan;
    const Result<QStringList> pictures = picturesFor(document.index(), folder, files, plan.byManifest);
    if (!pictures)
        return Error{pictures.error()};

    const int total = document.frameCount();
    for (int k = 0; k < total; ++k) {
        if (progress)
            progress(k, total);
        IndexedImage pixels;
        const QString& expected = pictures.value()[k];
        FramePlan frame = planFrame(k, document, folder, expected, files.find(expected), rule, decode, pixels);
        if (frame.check == FrameCheck::Ok || frame.check == FrameCheck::Matched)
            plan.pictures.append({k, std::move(pixels)});
        else if (frame.check != FrameCheck::Missing && plan.refusedBy < 0)
            plan.refusedBy = k;
        plan.frames.append(std::move(frame));
    }
    if (progress)
        progress(total, total);
    return plan;
}

} // namespace quill
