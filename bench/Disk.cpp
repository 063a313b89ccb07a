/*
 * Times exports and imports against coreutils commands that put the same bytes on disk, and prints
 * the ratio of the two medians beside a target. A measure is a pair of sides, each with its timed
 * work and an untimed step that restores its starting state, handed to pairedMedians and then to
 * printRatio. Outputs stay under the workload's root between measures, and later code reads them:
 * cp copies what our side has just written, and the writer check compares against folders left by
 * the set exports. Order therefore matters both within a pair and between the exports and
 * benchWriter.
 */
#include "Disk.h"

#include "Report.h"

#include "core/exchange/PixRewrite.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/FileIo.h"
#include "core/pix/PixLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace quill::bench {

namespace {

constexpr int kRuns = 7;

// Ours writes `out`, then cp -r copies what ours wrote: both start from an
// empty folder made untimed, on the same processors.
void againstCopy(const char* what, int cores, const QString& program, const QStringList& args, const QString& out, const Target& target)
{
    // The copy goes beside the output, not inside it, so that cp -r never meets its own
    // destination: /set is copied to /set-copy.
    const QString copy = out + QStringLiteral("-copy");
    const Command ours = pinned(cores, program, args);
    // The trailing "/." makes cp copy the folder's contents. The destination already exists, so
    // naming the folder itself would nest it one level deeper.
    const Command cp = pinned(cores, QStringLiteral("cp"), {QStringLiteral("-r"), out + QStringLiteral("/."), copy});
    // Our work has to run before cp in a pair, since cp reads what it wrote. The reference's
    // preparation empties the copy alone and leaves our output in place, and checkSameFiles later
    // depends on the files of the last run still being there.
    const Pair times = pairedMedians(kRuns, {[&] { runOrDie(ours); }, [&] { emptyFolder(out); }},
                                     {[&] { runOrDie(cp); }, [&] { emptyFolder(copy); }});
    printRatio(what, times.ours, "cp -r of its output", times.reference, target);
}

// Expects a real core count. Callers turn their 0 into usableCores() first, because a 0 would fall
// into the looser branch here.
Target setTarget(int cores)
{
    return cores >= 4 ? Target{1.0, "at most 1.0 x on 4+ cores"} : Target{1.3, "at most 1.3 x on 2 cores"};
}

// Counts other than 2 and those from 4 up get the default Target, which this code uses for figures
// shown without being judged.
Target pngSetTarget(int cores)
{
    if (cores >= 4)
        return Target{1.0, "at most 1.0 x on 4 cores"};
    return cores == 2 ? Target{1.5, "at most 1.5 x on 2 cores"} : Target{};
}

// A count of 0 means the caller chose none, and the label then shows what usableCores() reports.
// With 2 the label ends in ", 2 cores".
QByteArray onCores(const char* what, int cores)
{
    return QByteArray(what) + ", " + QByteArray::number(cores ? cores : usableCores()) + " cores";
}

void setOnCores(const Programs& programs, const Workload& w, int cores)
{
    // The same folder serves each core count, so the last call leaves behind the BMP set that the
    // writer is later compared with.
    const QString out = w.root + QStringLiteral("/set");
    // The label is a temporary QByteArray; it lives until the whole call has ended, so the pointer
    // from constData() stays valid inside againstCopy. Storing that pointer in a variable first
    // would leave it dangling.
    againstCopy(onCores("export-set 2000 BMP, cli", cores).constData(), cores, programs.cli,
                {QStringLiteral("export-set"), w.manyFrames, out, QStringLiteral("--game"), w.game}, out, setTarget(cores ? cores : usableCores()));
}

// The PNG set export of texture-like frames is judged; flat ones, which
// compress to almost nothing, are shown beside them.
void pngSetOnCores(const Programs& programs, const Workload& w, int cores, bool textureLike)
{
    // Flat frames get a folder of their own. They are exported after the texture-like ones, and
    // sharing /set-png would replace the files that checkSameFiles reads.
    const QString out = w.root + (textureLike ? QStringLiteral("/set-png") : QStringLiteral("/set-png-flat"));
    const char* what = textureLike ? "export-set 2000 PNG texture-like, cli" : "export-set 2000 PNG flat, cli";
    againstCopy(onCores(what, cores).constData(), cores, programs.cli,
                {QStringLiteral("export-set"), textureLike ? w.manyFrames : w.flatFrames, out, QStringLiteral("--png"), QStringLiteral("--game"), w.game},
                out, textureLike ? pngSetTarget(cores) : Target{});
}

// The writer program takes a palette file, where the command line takes the game's folder and is
// passed w.game.
QString palettePath(const Workload& w)
{
    return w.game + QStringLiteral("/data/reg/palettes/drrender.pal");
}

// The writer is timed in place of the command line only if it writes what
// the command line writes.
void checkSameFiles(const QString& ours, const QString& writer)
{
    // Both listings are sorted by name, so comparing the lists compares the sets of files, and
    // index k means the same file on both sides.
    const QStringList names = QDir(ours).entryList(QDir::Files, QDir::Name);
    const bool sameNames = names == QDir(writer).entryList(QDir::Files, QDir::Name);
    // Two empty folders would have equal listings, so an empty one counts as a difference. The
    // loop below stops at the first file that differs.
    bool sameBytes = sameNames && !names.isEmpty();
    for (qsizetype k = 0; sameBytes && k < names.size(); ++k)
        sameBytes = readWholeFile(ours + QLatin1Char('/') + names[k]).value() == readWholeFile(writer + QLatin1Char('/') + names[k]).value();
    printNote(sameBytes ? "the writer's files are the command line's, byte for byte" : "THE WRITER'S FILES DIFFER FROM THE COMMAND LINE'S");
}

// Here threads is what the writer is told to use, while cores is what it and cp are pinned to, 0
// leaving the choice open. Two threads on two cores give the label "parallel writer 2000 BMP, 2
// threads, 2 cores".
void writerOnCores(const Programs& programs, const Workload& w, int threads, int cores, bool png)
{
    const QString out = w.root + QStringLiteral("/set-writer");
    QStringList args{QStringLiteral("set"), w.manyFrames, palettePath(w), out, QString::number(threads)};
    if (png)
        args << QStringLiteral("--png");
    const QByteArray label = QByteArray(png ? "parallel writer 2000 PNG, " : "parallel writer 2000 BMP, ") + QByteArray::number(threads) +
                             (threads == 1 ? " thread" : " threads") + (cores ? ", " + QByteArray::number(cores) + " cores" : QByteArray());
    // The targets judge the thread count the programs use (ParallelWrite's
    // default); the other counts are there to show why it is that one.
    const int used = std::min(cores ? cores : usableCores(), 4);
    // With 8 usable cores and no pinning, used is 4, so the runs with 1, 2 and 8 threads print
    // without a target and the one with 4 is judged. The PNG target is looked up with the same cap
    // of 4, the BMP one with the full count. Pinned to 2 cores, the run with 2 threads is the
    // judged one.
    const Target judged = png ? pngSetTarget(cores ? cores : std::min(usableCores(), 4)) : setTarget(cores ? cores : usableCores());
    const Target target = threads == used ? judged : Target{};
    againstCopy(label.constData(), cores, programs.writer, args, out, target);
    // The check has to follow its own run directly: the next call empties /set-writer and fills it
    // again. It compares with /set or /set-png, so the export of that format must have run
    // earlier.
    if (threads == 4)
        checkSameFiles(w.root + (png ? QStringLiteral("/set-png") : QStringLiteral("/set")), out);
}

void benchWriter(const Programs& programs, const Workload& w)
{
    // The writer is an optional program; without it these measures are skipped silently.
    if (!QFile::exists(programs.writer))
        return;
    const int cores = usableCores();
    // Thread counts above the usable cores are left out, so a machine with 2 cores runs 1 and 2
    // threads.
    for (const int threads : {1, 2, 4, cores})
        if (threads <= cores)
            writerOnCores(programs, w, threads, 0, false);
    // With exactly 2 usable cores the unpinned run above already measures this, so the pinned one
    // is for larger machines.
    if (cores > 2)
        writerOnCores(programs, w, 2, 2, false);
    for (const int threads : {1, 4, cores})
        if (threads <= cores)
            writerOnCores(programs, w, threads, 0, true);
}

// Peak memory above what the program takes doing nothing.
void printMemory(const char* what, const Command& command, const Command& idle, qint64 frameBytes)
{
    const long peak = peakKiB(command.program, command.args);
    const long baseline = peakKiB(idle.program, idle.args);
    // A negative figure means that no measurement was made, so neither the difference nor the
    // verdict would mean anything.
    if (peak < 0 || baseline < 0) {
        printNote("GNU time is not installed: no memory figures");
        return;
    }
    // A 4096 x 4096 frame at one byte a pixel is 16777216 bytes, or 16384 KiB. The added 4 KiB is
    // one row of 4096 bytes, which makes the limit 16388 KiB.
    const long limit = long(frameBytes / 1024) + 4;
    std::printf("%-40s %9ld KiB above the program alone (%ld KiB) | target the frame plus a row, %ld KiB [%s]\n", what, peak - baseline,
                baseline, limit, peak - baseline <= limit ? "met" : "MISSED");
    std::fflush(stdout);
}

void syncAll()
{
    ::sync();
}

// What is left of a command once its work is done: the process start, of the
// command line and of Qt programs that do nothing, beside cp of an empty file.
void benchStarts(const Programs& programs)
{
    // The two idle Qt programs are looked for in the folder of the running benchmark, so they have
    // to be built into the same place.
    const QString bench = QCoreApplication::applicationDirPath();
    const QString empty = QDir::temp().filePath(QStringLiteral("quillmark-bench-empty"));
    // Opening for writing creates the file or truncates an old one. The unnamed QFile closes it
    // again at the end of the statement, leaving zero bytes for cp.
    QFile(empty).open(QIODevice::WriteOnly);
    const Side cp{[&] { runOrDie(QStringLiteral("cp"), {empty, empty + QStringLiteral(".copy")}); }, {}};
    const std::pair<const char*, Command> starts[] = {
        {"  start: quillmark-cli --version", {programs.cli, {QStringLiteral("--version")}}},
        {"  start: Qt Core only", {bench + QStringLiteral("/quillmark-bench-start-core"), {}}},
        {"  start: Qt Core, linked with Qt Gui", {bench + QStringLiteral("/quillmark-bench-start-gui"), {}}},
    };
    for (const auto& start : starts) {
        const Pair times = pairedMedians(kRuns, {[&] { runOrDie(start.second); }, {}}, cp);
        printRatio(start.first, times.ours, "cp of an empty file", times.reference, Target{});
    }
    QFile::remove(empty);
    QFile::remove(empty + QStringLiteral(".copy"));
}

} // namespace

void benchExportSet(const Programs& programs, const Workload& w)
{
    const int cores = usableCores();
    // The unpinned run comes first, then pinned ones for counts below what the machine has, since
    // pinning to the full count would repeat it. With 8 usable cores the BMP export runs on 8, 2
    // and 4.
    setOnCores(programs, w, 0);
    for (const int some : {2, 4})
        if (cores > some)
            setOnCores(programs, w, some);
    // PNG exports are pinned throughout, so a count equal to the usable cores is measured too,
    // hence >= here and > above.
    for (const int some : {1, 2, 4})
        if (cores >= some)
            pngSetOnCores(programs, w, some, true);
    for (const int some : {2, 4})
        if (cores >= some)
            pngSetOnCores(programs, w, some, false);
    // Comes last because checkSameFiles reads the /set and /set-png folders that the exports above
    // filled.
    benchWriter(programs, w);
}

void benchExportAll(const Programs& programs, const Workload& w)
{
    QProcess help;
    // The help text tells whether the command exists. Output is read after the process has
    // finished, so the whole text is there to search.
    help.start(programs.cli, {QStringLiteral("--help")});
    help.waitForFinished();
    if (!help.readAllStandardOutput().contains("export-all")) {
        printNote("export-all is not in this build");
        return;
    }
    const QString out = w.root + QStringLiteral("/all");
    againstCopy("export-all, 200 files", 0, programs.cli, {QStringLiteral("export-all"), w.folder, out}, out, Target{2.0, "within 2 x"});
    // The timed runs left the folder full; emptying it lets the memory run start as they did.
    emptyFolder(out);
    const long peak = peakKiB(programs.cli, {QStringLiteral("export-all"), w.folder, out});
    qint64 largest = 0;
    // These three files stand for the largest in the folder, and the memory target rests on them.
    // QFileInfo gives size 0 for a file that does not exist, so a missing name cannot raise the
    // maximum.
    for (const QString& name : {QStringLiteral("F000.PIX"), QStringLiteral("F002.PIX"), QStringLiteral("F004.PIX")})
        largest = std::max(largest, QFileInfo(w.folder + QLatin1Char('/') + name).size());
    const long baseline = peakKiB(programs.cli, {QStringLiteral("--version")});
    // The limit is counted in KiB: with a largest file of 8 MiB it is 32768 + 8192 = 40960 KiB
    // above the program alone.
    std::printf("%-40s %9ld KiB peak (the program alone: %ld KiB; largest file %lld KiB) | target within 32 MiB of the largest file [%s]\n",
                "export-all memory", peak, baseline, largest / 1024, peak - baseline <= 32 * 1024 + largest / 1024 ? "met" : "MISSED");
    std::fflush(stdout);
}

void benchOneLargeFrame(const Programs& programs, const Workload& w)
{
    const QString out = w.root + QStringLiteral("/huge.bmp");
    const QString copy = w.root + QStringLiteral("/huge-copy.bmp");
    const Target target{1.5, "at most 1.5 x"};
    // Shared by the three pairs below. It copies the BMP at out, so our side must have written
    // that file first, and its preparation removes nothing but the copy.
    const Side cp{[&] { runOrDie(QStringLiteral("cp"), {out, copy}); }, [&] { QFile::remove(copy); }};
    const Command cli{programs.cli, {QStringLiteral("export"), w.hugeFrame, QStringLiteral("#0"), out, QStringLiteral("--game"), w.game}};
    const Pair viaCli = pairedMedians(kRuns, {[&] { runOrDie(cli); }, [&] { QFile::remove(out); }}, cp);
    printRatio("export 1 frame 4096 x 4096, cli", viaCli.ours, "cp of the BMP", viaCli.reference, target);
    const qint64 frameBytes = qint64(4096) * 4096;
    printMemory("  memory", cli, {programs.cli, {QStringLiteral("--version")}}, frameBytes);
    if (!QFile::exists(programs.writer))
        return;
    const Command writer{programs.writer, {QStringLiteral("frame"), w.hugeFrame, palettePath(w), out}};
    const Pair streamed = pairedMedians(kRuns, {[&] { runOrDie(writer); }, [&] { QFile::remove(out); }}, cp);
    printRatio("streaming BMP writer 4096 x 4096", streamed.ours, "cp of the BMP", streamed.reference, target);
    // The baseline is the same program given "idle", so the cost of loading it cancels out, as
    // --version does for the command line.
    printMemory("  memory", writer, {programs.writer, {QStringLiteral("idle")}}, frameBytes);
    // The writer alone, without a process start (which cp pays far less of).
    const Result<FileBytes> pix = FileBytes::open(w.hugeFrame);
    // The file is opened and its frame located before timing starts, so the runs measure the
    // writing. The views passed below point into pix, which has to outlive them.
    const FrameLocation frame = firstFrame(pix->view()).value();
    const QByteArray table(1024, '\x40');
    const Pair inProcess =
        pairedMedians(kRuns, {[&] { (void)writeBmpFrameFile(out, pix->view(), frame, table); }, [&] { QFile::remove(out); }}, cp);
    printRatio("  the same in process", inProcess.ours, "cp of the BMP", inProcess.reference, target);
    benchStarts(programs);
}

namespace {

// The way frames were encoded before: the frame copied into a zero-filled
// picture, then into a zero-filled file buffer.
QByteArray twoPassEncode(QByteArrayView pix, const FrameLocation& frame, QByteArrayView table)
{
    QByteArray pixels(frame.pixelCount(), '\0');
    std::memcpy(pixels.data(), pix.data() + frame.pixelOffset, size_t(frame.pixelCount()));
    const qint64 stride = bmpRowStride(frame.rowLength);
    QByteArray bmp(bmpFileSize(frame.rowLength, frame.height), '\0');
    // The palette starts after BMP's 14-byte file header and 40-byte info header. Those 54 bytes
    // stay zero, so the result serves for timing and is not a loadable picture.
    std::memcpy(bmp.data() + 54, table.data(), size_t(table.size()));
    // BMP stores the bottom row first: in a 64 x 64 frame, row 0 goes to file row 63, 63 x 64 =
    // 4032 bytes into the pixel data. When the stride exceeds the row length, the padding keeps
    // the zeros of the fill.
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(bmp.data() + kBmpPixelDataOffset + (frame.height - 1 - y) * stride, pixels.constData() + qint64(y) * frame.rowLength,
                    size_t(frame.rowLength));
    return bmp;
}

} // namespace

void benchEncoders(const Workload& w)
{
    const QByteArray pix = readWholeFile(w.manyFrames).value();
    const FrameIndex index = indexFrames(pix);
    const QByteArray table(1024, '\x40');
    // Adding up the sizes gives both encoders' results a use, so that the work cannot be dropped
    // as dead code. The total is tested at the end.
    qint64 sink = 0;
    const Pair times = pairedMedians(kRuns, {[&] {
                                                 for (const FrameLocation& frame : index.frames)
                                                     sink += encodeBmpFrame(pix, frame, table).size();
                                             },
                                             {}},
                                     {[&] {
                                          for (const FrameLocation& frame : index.frames)
                                              sink += twoPassEncode(pix, frame, table).size();
                                      },
                                      {}});
    printRatio("encode 2000 x 64 x 64 BMP, one pass", times.ours, "zero-filled, copied twice", times.reference, Target{});
    if (sink == 0)
        printNote("nothing was encoded");
}

void benchImport(const Programs& programs, const Workload& w)
{
    const QString pix = w.root + QStringLiteral("/IMPORT.PIX");
    const QString backup = w.root + QStringLiteral("/IMPORT.BAK");
    const QString reference = w.root + QStringLiteral("/REF.PIX");
    const QString temporary = reference + QStringLiteral(".tmp");
    // Both sides begin with their file fresh and nothing left for the disk
    // to write, since a sync flushes whatever else is pending too.
    const Side safeCopy{[&] {
                            runOrDie(QStringLiteral("cp"), {reference, temporary});
                            // The data must reach the disk before the rename; otherwise a crash
                            // could leave the final name on unwritten content. The temporary file
                            // is in the same folder, so mv is a plain rename.
                            runOrDie(QStringLiteral("sync"), {temporary});
                            runOrDie(QStringLiteral("mv"), {QStringLiteral("-f"), temporary, reference});
                        },
                        [&] {
                            // QFile::copy refuses to overwrite, so the old file has to go first or
                            // the next run would start from the previous result.
                            QFile::remove(reference);
                            QFile::copy(w.manyFrames, reference);
                            syncAll();
                        }};
    const Command import{programs.cli, {QStringLiteral("import"), pix, QStringLiteral("#0"), w.importBmp, QStringLiteral("--game"), w.game}};
    // Ours begins with a fresh PIX file, and the backup there or not.
    const auto fresh = [&](bool withBackup) {
        // The returned function outlives this call, so the parameter is captured by value. The
        // paths are captured by reference and belong to the enclosing function, which is still
        // running when the function is used.
        return [&, withBackup] {
            QFile::remove(pix);
            // Removed in both cases, because the run that measures making a backup must not find
            // one from the run before.
            QFile::remove(backup);
            QFile::copy(w.manyFrames, pix);
            if (withBackup)
                QFile::copy(w.manyFrames, backup);
            syncAll();
        };
    };
    for (const bool backupExists : {true, false}) {
        const Pair times = pairedMedians(kRuns, {[&] { runOrDie(import); }, fresh(backupExists)}, safeCopy);
        printRatio(backupExists ? "import into an 8 MB file, backup exists" : "import into an 8 MB file, backup made", times.ours,
                   "cp to temporary, sync, mv", times.reference, backupExists ? Target{1.5, "at most 1.5 x"} : Target{2.0, "at most 2 x"});
    }
    // Ours also syncs the folder after the rename, so that an import reported
    // done survives a crash; the same step added to the reference, for scale.
    const Side durableCopy{[&] {
                               safeCopy.work();
                               // Given a folder, sync flushes its entries, which is where the
                               // rename is recorded.
                               runOrDie(QStringLiteral("sync"), {w.root});
                           },
                           safeCopy.prepare};
    const Pair durable = pairedMedians(kRuns, {[&] { runOrDie(import); }, fresh(true)}, durableCopy);
    printRatio("import, backup exists", durable.ours, "the same, and sync of the folder", durable.reference, Target{});
    // The editor's save is the same rewrite, given the frame's indices in
    // memory instead of a picture file, in the window's own process.
    const FrameLocation first = firstFrame(readWholeFile(w.manyFrames).value()).value();
    // The replacement has the dimensions of the frame it goes into: for a 64 x 64 frame, 4096
    // bytes of index 7.
    const IndexedImage edited{first.rowLength, first.height, QByteArray(first.pixelCount(), '\x07')};
    const Side save{[&] {
                        // A failed save ends the benchmark, since the time of a rewrite that did
                        // not happen would look like a good result.
                        if (!rewriteFramePixels(pix, 0, edited))
                            qFatal("the editor's save failed");
                    },
                    fresh(true)};
    const Pair saved = pairedMedians(kRuns, save, safeCopy);
    printRatio("editor save into an 8 MB file, in process", saved.ours, "cp to temporary, sync, mv", saved.reference, Target{});
}

} // namespace quill::bench
