#pragma once

#include "core/exchange/SetExport.h"
#include "core/pix/ParallelWrite.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace quill {

// The colours of a batch export and where they came from (said in each manifest).
struct BatchColours {
    QByteArray table; // 1024 bytes: blue, green, red, 0
    QString source;
};

// The nearest of `dir` and the folders above it that holds data/reg/palettes
// (any case); empty when there is none.
QString gameDirAbove(const QString& dir);

// A folder of PIX files is normally the game's own data/pixelmap, so the
// pictures take the default palette (at gamma 0) of the game found above
// `dir`, and grey when there is none: neither the game stored for the windowed
// program nor --game is consulted, so the result depends on the tree alone.
BatchColours batchColoursFor(const QString& dir);

// A file whose bytes are made on the worker that writes it.
FileJob madeFileJob(const QString& path, std::function<Result<QByteArray>()> make);

struct FileExport {
    int framesWritten = 0;
    QString error;       // empty when every frame with pixels and the manifest were written
    QStringList skipped; // frames of width or height 0, by name: left out, as exportAllFrames leaves them
};

struct TreeExport {
    int files = 0;
    int frames = 0;
    QStringList failures; // "<path relative to the tree>: <why>", in the order of the files
    QStringList skipped;  // "<path relative to the tree>: <frame name>" of the frames without pixels
};

// Told on the calling thread while the files are written, with the number
// (from 0) and path of a file being written, the number only growing; at the
// end with `current` equal to `total` and no path.
using TreeProgress = std::function<void(int current, int total, const QString& relativePath)>;

// Every PIX file under `dir`, at any depth and with ".pix" in any case, into
// outDir/<its folder below dir>/<its file name>/: every frame under the set
// export's names, then the manifest, which lists the frames written (a frame
// without pixels gets no file and no entry, so the set import leaves it as it
// is); a damaged file has the frames before the damage written and listed. The
// frames of many files are written at once by several threads, a group of
// files at a time, so memory follows the group's bytes (a few MiB, or the
// largest file), not the tree's. A file that fails is listed and the others go on.
Result<TreeExport> exportTree(const QString& dir, const QString& outDir, const BatchColours& colours, const FrameFileFormat& format,
                              const TreeProgress& progress = {});

} // namespace quill
