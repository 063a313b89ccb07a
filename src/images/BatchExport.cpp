#include "images/BatchExport.h"

#include "images/PngExchange.h"

namespace quill {

FrameFileFormat pngFileFormat()
{
    return {QStringLiteral("png"), [](const QString& path, QByteArrayView pixBytes, const FrameLocation& frame, QByteArrayView colourTable) {
                return madeFileJob(path, [pixBytes, frame, colourTable] {
                    return encodeIndexedPng(readFramePixels(pixBytes, frame), colourTable);
                });
            }};
}

FrameFileFormat fileFormatFor(PictureFormat format)
{
    return format == PictureFormat::Png ? pngFileFormat() : bmpFileFormat();
}

Result<SetExportReport> exportAllFramesAs(QByteArrayView pixBytes, QByteArrayView colourTable, const QString& folder,
                                          PictureFormat format, const ExportProgress& progress, int threads)
{
    return exportAllFrames(pixBytes, colourTable, folder, progress, fileFormatFor(format), threads);
}

FileExport exportPixFile(const QString& pixPath, const QString& folder, const BatchColours& colours, PictureFormat format)
{
    return exportPixFile(pixPath, folder, colours, fileFormatFor(format));
}

Result<TreeExport> exportTree(const QString& dir, const QString& outDir, const BatchColours& colours, PictureFormat format,
                              const TreeProgress& progress)
{
    return exportTree(dir, outDir, colours, fileFormatFor(format), progress);
}

} // namespace quill
