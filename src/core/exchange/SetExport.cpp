#include "core/exchange/SetExport.h"

#include "core/exchange/ExportNames.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/FileIo.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/PixLayout.h"

#include <QDir>

namespace quill {

FrameFileFormat bmpFileFormat()
{
    return {QStringLiteral("BMP"), [](const IndexedImage& image, QByteArrayView table) -> Result<QByteArray> { return encodeBmp(image, table); }};
}

Result<SetExportReport> exportAllFrames(QByteArrayView pixBytes, QByteArrayView colourTable, const QString& folder,
                                        const ExportProgress& progress, const FrameFileFormat& format)
{
    const FrameIndex index = indexFrames(pixBytes);
    if (index.frames.isEmpty())
        return Error{index.error};

    const QDir dir(folder);
    SetExportNamer namer(format.extension);
    SetExportReport report;
    const int total = int(index.frames.size());
    for (int k = 0; k < total; ++k) {
        const FrameLocation& frame = index.frames[k];
        const QString name = namer.nameFor(frame.name, k);
        const Result<QByteArray> file = format.encode(readFramePixels(pixBytes, frame), colourTable);
        if (!file)
            return Error{file.error()};
        if (Status written = writeFileAtomically(dir.filePath(name), file.value(), Durability::Unsynced); !written)
            return Error{written.error()};
        report.written.append(name);
        if (progress && !progress(k + 1, total)) {
            report.cancelled = k + 1 < total;
            return report;
        }
    }
    if (!index.ok())
        return Error{QStringLiteral("%1 frames exported, then: %2").arg(total).arg(index.error)};
    return report;
}

} // namespace quill
