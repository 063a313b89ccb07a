#pragma once

#include "core/pix/ParallelWrite.h"
#include "core/pix/PixLayout.h"
#include "core/pix/Result.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

namespace quill {

struct SetExportReport {
    QStringList written; // file names inside the folder, in frame order
    bool cancelled = false;
    QStringList skipped; // frames without pixels (width or height 0), by name: no reader takes such a picture
};

// Told on the calling thread while the files are written (see WriteProgress);
// returning false stops the export. What was written stays.
using ExportProgress = WriteProgress;

// How each frame becomes a file: the extension of the names and the job that
// writes one frame's file, straight from the PIX file's bytes. The job runs
// on a worker thread beside others.
struct FrameFileFormat {
    QString extension;
    std::function<FileJob(const QString& path, QByteArrayView pixBytes, const FrameLocation& frame, QByteArrayView colourTable)> job;
};

// 8-bit BMP, the format of every export unless another is asked for.
FrameFileFormat bmpFileFormat();

// Each frame as an indexed PNG (see encodeIndexedPngFrame), named as the BMP
// files are, ending in ".png" instead of ".BMP".
FrameFileFormat pngFileFormat();

// Writes every frame of a PIX file into `folder` as an 8-bit BMP (or in
// `format`) coloured by `colourTable`. Frames are found by the frame index, so
// a damaged file exports the frames before the damage and then reports it.
// Every name is decided before any file is written, and the files are
// written by `threads` threads (0: as many as pay, see writeFilesInParallel),
// so they are the same whatever the count. A cancel leaves the first frames'
// files, each whole; a failure is reported and leaves no part of a file.
Result<SetExportReport> exportAllFrames(QByteArrayView pixBytes, QByteArrayView colourTable, const QString& folder,
                                        const ExportProgress& progress = {}, const FrameFileFormat& format = bmpFileFormat(),
                                        int threads = 0);

} // namespace quill
