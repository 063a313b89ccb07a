#include "images/BatchImport.h"

#include "core/exchange/ExportNames.h"
#include "core/exchange/Manifest.h"
#include "images/PictureImport.h"
#include "core/pix/FileIo.h"
#include "core/pix/PixLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace quill {

namespace {

// The folder's files by upper-cased name, as the game's names are matched.
class FolderFiles {
public:
    explicit FolderFiles(const QDir& dir)
    {
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
            m_names.insert(name.toUpper(), name);
    }

    // The file's name as the folder spells it; empty when it is not there.
    QString find(const QString& name) const { return m_names.value(name.toUpper()); }

private:
    QHash<QString, QString> m_names;
};

// The picture file each frame was exported to, by the manifest.
QStringList picturesByManifest(const FrameIndex& index, Manifest manifest)
{
    std::stable_sort(manifest.frames.begin(), manifest.frames.end(),
                     [](const ManifestFrame& a, const ManifestFrame& b) { return a.index < b.index; });
    QHash<QByteArray, QStringList> byName;
    for (const ManifestFrame& entry : manifest.frames)
        byName[entry.name].append(entry.file);
    QStringList files;
    for (const FrameLocation& frame : index.frames) {
        QStringList& left = byName[frame.name];
        files.append(left.isEmpty() ? QString() : left.takeFirst());
    }
    return files;
}

QStringList picturesByDefaultNames(const FrameIndex& index, const FolderFiles& folder)
{
    SetExportNamer bmpNames;
    SetExportNamer pngNames(QStringLiteral("png"));
    QStringList files;
    for (int k = 0; k < index.frames.size(); ++k) {
        const QString bmp = bmpNames.nameFor(index.frames[k].name, k);
        const QString png = pngNames.nameFor(index.frames[k].name, k);
        files.append(folder.find(bmp).isEmpty() ? png : bmp);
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

QString refusalFor(const FramePlan& plan)
{
    const QString frame = QStringLiteral("frame %1 \"%2\"").arg(plan.index).arg(QString::fromLatin1(plan.name));
    if (plan.check == FrameCheck::SizeDiffers)
        return QStringLiteral("%1: %2 is %3 x %4 pixels but the frame is %5 x %6; nothing was imported")
            .arg(frame, plan.picture).arg(plan.pictureWidth).arg(plan.pictureHeight).arg(plan.width).arg(plan.height);
    return QStringLiteral("%1: %2 cannot be imported: %3 Nothing was imported").arg(frame, plan.picture, plan.problem);
}

// Reads one frame's picture and checks it against the frame.
// `found` is the picture's name as the folder spells it, empty when it is not there.
FramePlan planFrame(int k, const FrameLocation& frame, const QByteArray& pix, const QDir& dir, const QString& expected,
                    const QString& found, IndexedImage& pixels)
{
    FramePlan plan;
    plan.index = k;
    plan.name = frame.name;
    plan.width = frame.rowLength;
    plan.height = frame.height;
    plan.picture = found.isEmpty() ? expected : found;
    if (found.isEmpty())
        return plan;
    Result<QByteArray> file = readWholeFile(dir.filePath(found));
    Result<IndexedImage> image = file ? decodeIndexedPicture(file.value()) : Result<IndexedImage>(Error{file.error()});
    if (!image) {
        plan.check = FrameCheck::Unusable;
        plan.problem = image.error();
        return plan;
    }
    plan.pictureWidth = image->width;
    plan.pictureHeight = image->height;
    if (image->width != frame.rowLength || image->height != frame.height) {
        plan.check = FrameCheck::SizeDiffers;
        return plan;
    }
    plan.check = FrameCheck::Ok;
    plan.changedPixels = changedPixels(readFramePixels(pix, frame), image.value());
    pixels = std::move(image).value();
    return plan;
}

} // namespace

Result<SetImportPlan> planSetImport(const QString& pixPath, const QString& dir, const PlanProgress& progress)
{
    if (!QFileInfo(dir).isDir())
        return Error{QStringLiteral("%1 is not a folder.").arg(QDir::toNativeSeparators(dir))};
    Result<QByteArray> pix = readWholeFile(pixPath);
    if (!pix)
        return Error{pix.error()};
    const FrameIndex index = indexFrames(pix.value());
    if (!index.ok())
        return Error{QStringLiteral("Only a whole file can take a frame set: %1").arg(index.error)};

    const QDir folder(dir);
    const FolderFiles files(folder);
    SetImportPlan plan;
    QStringList pictures;
    if (const QString manifestName = files.find(QString::fromLatin1(kManifestFileName)); !manifestName.isEmpty()) {
        Result<QByteArray> bytes = readWholeFile(folder.filePath(manifestName));
        Result<Manifest> manifest = bytes ? decodeManifest(bytes.value()) : Result<Manifest>(Error{bytes.error()});
        if (!manifest)
            return Error{manifest.error()};
        plan.byManifest = true;
        pictures = picturesByManifest(index, std::move(manifest).value());
    } else {
        pictures = picturesByDefaultNames(index, files);
    }

    const int total = int(index.frames.size());
    for (int k = 0; k < total; ++k) {
        if (progress)
            progress(k, total);
        IndexedImage pixels;
        FramePlan frame = planFrame(k, index.frames[k], pix.value(), folder, pictures[k], files.find(pictures[k]), pixels);
        if (frame.check == FrameCheck::Ok)
            plan.pictures.append({k, std::move(pixels)});
        else if (frame.check != FrameCheck::Missing && plan.refusal.isEmpty())
            plan.refusal = refusalFor(frame);
        plan.frames.append(std::move(frame));
    }
    if (progress)
        progress(total, total);
    return plan;
}

} // namespace quill
