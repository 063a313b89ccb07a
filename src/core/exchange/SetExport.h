#pragma once

#include "core/pix/IndexedImage.h"
#include "core/pix/Result.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

namespace quill {

struct SetExportReport {
    QStringList written; // file names inside the folder, in frame order
    bool cancelled = false;
};

// Told after each frame; returning false stops the export. What was written stays.
using ExportProgress = std::function<bool(int done, int total)>;

// How each frame becomes a file: the extension of the names and the encoder.
struct FrameFileFormat {
    QString extension;
    std::function<Result<QByteArray>(const IndexedImage& image, QByteArrayView colourTable)> encode;
};

// 8-bit BMP, the format of every export unless another is asked for.
FrameFileFormat bmpFileFormat();

// Writes every frame of a PIX file into `folder` as an 8-bit BMP (or in
// `format`) coloured by `colourTable`. Frames are found by the frame index, so a damaged file
// exports the frames before the damage and then reports it.
Result<SetExportReport> exportAllFrames(QByteArrayView pixBytes, QByteArrayView colourTable, const QString& folder,
                                        const ExportProgress& progress = {}, const FrameFileFormat& format = bmpFileFormat());

} // namespace quill
