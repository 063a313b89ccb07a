/*
 * Lets callers of exportAllFrames pick BMP or PNG by an enum value; a call without a progress
 * argument passes an empty ExportProgress.
 */
#pragma once

#include "core/exchange/SetExport.h"
#include "core/pix/Result.h"

#include <QByteArrayView>
#include <QString>

namespace quill {

enum class PictureFormat { Bmp, Png };

// exportAllFrames with a choice of format.
Result<SetExportReport> exportAllFramesAs(QByteArrayView pixBytes, QByteArrayView colourTable, const QString& folder,
                                          PictureFormat format, const ExportProgress& progress = {});

} // namespace quill
