#pragma once

#include "core/exchange/SetExport.h"
#include "core/exchange/TreeExport.h"
#include "core/pix/Result.h"

#include <QByteArrayView>
#include <QString>

namespace quill {

enum class PictureFormat { Bmp, Png };

// Each frame as an indexed PNG (see encodeIndexedPng), named as the BMP
// files are, ending in ".png" instead of ".BMP".
FrameFileFormat pngFileFormat();

FrameFileFormat fileFormatFor(PictureFormat format);

// exportAllFrames with a choice of format.
Result<SetExportReport> exportAllFramesAs(QByteArrayView pixBytes, QByteArrayView colourTable, const QString& folder,
                                          PictureFormat format, const ExportProgress& progress = {}, int threads = 0);

// exportPixFile and exportTree in `format`.
FileExport exportPixFile(const QString& pixPath, const QString& folder, const BatchColours& colours, PictureFormat format);
Result<TreeExport> exportTree(const QString& dir, const QString& outDir, const BatchColours& colours, PictureFormat format,
                              const TreeProgress& progress = {});

} // namespace quill
