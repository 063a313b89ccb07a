/*
 * Turns the chosen picture format into the file format object that exportAllFrames takes, and
 * passes everything else through unchanged.
 */
#include "images/BatchExport.h"

namespace quill {

Result<SetExportReport> exportAllFramesAs(QByteArrayView pixBytes, QByteArrayView colourTable, const QString& folder,
                                          PictureFormat format, const ExportProgress& progress)
{
    return exportAllFrames(pixBytes, colourTable, folder, progress, format == PictureFormat::Png ? pngFileFormat() : bmpFileFormat());
}

} // namespace quill
