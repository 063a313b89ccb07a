#include "core/exchange/SetExport.h"

#include "core/exchange/ExportNames.h"

#include <QDir>

namespace quill {

FrameFileFormat bmpFileFormat()
{
    return {QStringLiteral("BMP"), bmpFrameJob};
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
    QList<FileJob> jobs;
    names.reserve(index.frames.size());
    jobs.reserve(index.frames.size());
    for (int k = 0; k < index.frames.size(); ++k) {
        names.append(namer.nameFor(index.frames[k].name, k));
        jobs.append(format.job(dir.filePath(names.last()), pixBytes, index.frames[k], colourTable));
    }
    const Result<ParallelWriteReport> written = writeFilesInParallel(jobs, {threads, progress});
    if (!written)
        return Error{written.error()};
    const SetExportReport report{names.mid(0, written->written), written->cancelled};
    if (!report.cancelled && !index.ok())
        return Error{QStringLiteral("%1 frames exported, then: %2").arg(index.frames.size()).arg(index.error)};
    return report;
}

} // namespace quill
