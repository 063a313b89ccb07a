#include "core/exchange/SetExport.h"

#include "core/exchange/ExportNames.h"
#include "core/exchange/TreeExport.h"
#include "core/pix/PngWriter.h"

#include <QDir>

namespace quill {

FrameFileFormat bmpFileFormat()
{
    return {QStringLiteral("BMP"), bmpFrameJob};
}

FrameFileFormat pngFileFormat()
{
    return {QStringLiteral("png"), [](const QString& path, QByteArrayView pixBytes, const FrameLocation& frame, QByteArrayView colourTable) {
                return madeFileJob(path, [pixBytes, frame, colourTable] { return encodeIndexedPngFrame(pixBytes, frame, colourTable); });
            }};
}

Result<SetExportReport> exportAllFrames(QByteArrayView pixBytes, QByteArrayView colourTable, const QString& folder,
                                        const ExportProgress& progress, const FrameFileFormat& format, int threads)
{
    const FrameIndex index = indexFrames(pixBytes);
    if (index.frames.isEmpty())
        return Error{index.error};

    // Names first: a name depends on those before it (ROAD, ROAD (2)), so
    // only the files, not the names, may be made in any order.
    const QDir dir(folder);
    SetExportNamer namer(format.extension);
    QStringList names;
    QStringList skipped;
    QList<FileJob> jobs;
    names.reserve(index.frames.size());
    jobs.reserve(index.frames.size());
    for (int k = 0; k < index.frames.size(); ++k) {
        const FrameLocation& frame = index.frames[k];
        // Named even when skipped, so each frame has the name the set import
        // looks for (a second ROAD after a skipped one is still "ROAD (2)").
        const QString name = namer.nameFor(frame.name, k);
        if (frame.pixelCount() == 0) {
            skipped.append(QString::fromLatin1(frame.name));
            continue;
        }
        names.append(name);
        jobs.append(format.job(dir.filePath(name), pixBytes, frame, colourTable));
    }
    const Result<ParallelWriteReport> written = writeFilesInParallel(jobs, {threads, progress});
    if (!written)
        return written.failure();
    const SetExportReport report{names.mid(0, written->written), written->cancelled, skipped};
    if (!report.cancelled && !index.ok())
        return Error{QStringLiteral("%1 frames exported, then: %2").arg(index.frames.size()).arg(index.error)};
    return report;
}

} // namespace quill
