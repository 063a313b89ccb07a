#include "images/BatchExport.h"

#include "core/exchange/TreeExport.h"
#include "core/pix/PngWriter.h"

namespace quill {

FrameFileFormat pngFileFormat()
{
    return {QStringLiteral("png"), [](const QString& path, QByteArrayView pixBytes, const FrameLocation& frame, QByteArrayView colourTable) {
                return madeFileJob(path, [pixBytes, frame, colourTable] {
                    return encodeIndexedPngFrame(pixBytes, frame, colourTable);
                });
            }};
}

Result<SetExportReport> exportAllFramesAs(QByteArrayView pixBytes, QByteArrayView colourTable, const QString& folder,
                                          PictureFormat format, const ExportProgress& progress)
{
    return exportAllFrames(pixBytes, colourTable, folder, progress, format == PictureFormat::Png ? pngFileFormat() : bmpFileFormat());
}

} // namespace quill
