#pragma once

#include "core/pix/PixLayout.h"
#include "core/pix/Result.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QString>

#include <functional>

namespace quill {

// One file of a batch: where it goes, decided before any is written, and what
// writes its bytes: `write`, which streams them into the open file, or for a
// file small enough to be made whole in memory, `make` (used when there is no
// `write`). Both run on a worker
// thread, so they must only read what they share with the other jobs (a
// mapped file, a colour table).
struct FileJob {
    QString path;
    std::function<Status(QIODevice& out)> write;
    std::function<Result<QByteArray>()> make;
};

// Told on the calling thread while files finish, a few dozen times a second
// at most, with how many are whole so far; also every tenth of a second while
// a slow file holds the count still, so a window's Cancel stays answered. The
// count never goes down; the last call says `total` unless the batch was
// cancelled or stopped by a failure. Returning false cancels: files being
// written are finished, no other is begun.
using WriteProgress = std::function<bool(int done, int total)>;

struct ParallelWriteOptions {
    int threads = 0; // 0: one per core, 4 at most; never more than there are jobs
    WriteProgress progress;
    // Each failure is kept in the report and the other jobs go on, for
    // files that do not depend on one another (those of a tree of exports).
    bool keepGoing = false;
};

struct JobFailure {
    int job = 0;
    QString error;
};

struct ParallelWriteReport {
    int written = 0;        // whole files; without keepGoing, those of jobs 0 to written - 1
    bool cancelled = false; // true only when some jobs were left unwritten
    QList<JobFailure> failures; // with keepGoing only, in the order of the jobs
};

// Writes every job's file as a FileReplacement (an existing file is replaced
// in one step; not synced: for exports, which can be made again). The
// files are the same whatever the number of threads, since each job's path
// and bytes are its own. A failure stops the batch and is reported for the
// earliest job that failed (unless keepGoing); files already written stay,
// and the failed one leaves nothing. The workers run on Qt's shared thread
// pool; the call returns once none of them is left writing, and a worker the
// pool begins only later writes nothing.
Result<ParallelWriteReport> writeFilesInParallel(const QList<FileJob>& jobs, const ParallelWriteOptions& options = {});

// The job for one frame as an 8-bit BMP, made straight from the PIX file's
// bytes: a small frame encoded whole and written at once, a large one
// streamed row by row. `pixBytes` and `colourTable` must outlive the batch.
FileJob bmpFrameJob(const QString& path, QByteArrayView pixBytes, const FrameLocation& frame, QByteArrayView colourTable);

} // namespace quill
