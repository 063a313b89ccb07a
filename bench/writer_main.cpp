// quillmark-bench-writer: the set and frame writers on their own, as a
// process of the same kind as cp, so the benchmark can tell the writers' cost
// from the command's. Linked as quillmark-cli is (Qt Core, PNG from the codecs
// module on first need), so it starts as the command line does; names and
// colours are those of quillmark-cli's exports, so the files are the same.
//
//   quillmark-bench-writer set PIX PALETTE OUTDIR THREADS [--png]
//   quillmark-bench-writer frame PIX PALETTE OUT.bmp
//   quillmark-bench-writer idle          (for the memory baseline)
#include "app/CliCodecs.h"
#include "app/ProcessMemory.h"
#include "core/exchange/SetExport.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/FileIo.h"
#include "core/pix/Palette.h"
#include "core/pix/ParallelWrite.h"
#include "core/pix/PixLayout.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace quill;

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "quillmark-bench-writer: %s\n", qPrintable(message));
    return 1;
}

int writeSet(QByteArrayView pix, QByteArrayView table, const QString& folder, int threads, bool png)
{
    const Result<FrameFileFormat> format = setFileFormat(png);
    if (!format)
        return fail(format.error());
    // The command line's own set export, with the thread count the benchmark sweeps.
    int told = 0;
    const Result<SetExportReport> report = exportAllFrames(pix, table, folder, [&](int done, int) {
        told = done; // what a window's progress bar would take
        return true;
    }, format.value(), threads);
    if (!report)
        return fail(report.error());
    const int files = int(report->written.size());
    return told == files ? 0 : fail(QStringLiteral("progress ended at %1 of %2").arg(told).arg(files));
}

// As the command line's export writes it, the written pages given back.
int writeFrame(const FileBytes& file, QByteArrayView table, const QString& target)
{
    const QByteArrayView pix = file.view();
    const Result<FrameLocation> frame = firstFrame(pix);
    if (!frame)
        return fail(frame.error());
    const Status written = writeBmpFrameFile(target, pix, frame.value(), table, file.mapped() ? FramePages::Released : FramePages::Kept);
    return written ? 0 : fail(written.error());
}

} // namespace

int main(int argc, char* argv[])
{
    // As the command line does, so the writer is timed as the program runs it.
    quill::keepEncoderMemoryInHeap();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.value(0) == QLatin1String("idle"))
        return 0;
    if (args.size() < 4)
        return fail(QStringLiteral("usage: set PIX PALETTE OUTDIR THREADS [--png] | frame PIX PALETTE OUT | idle"));
    const Result<FileBytes> pix = FileBytes::open(args[1]);
    const Result<QByteArray> palette = readWholeFile(args[2]);
    if (!pix || !palette)
        return fail(pix ? palette.error() : pix.error());
    const QByteArray table = Palette::fromPaletteFile(palette.value(), PaletteKind::Default).colourTable();
    if (args[0] == QLatin1String("frame"))
        return writeFrame(pix.value(), table, args[3]);
    if (args[0] == QLatin1String("set") && args.size() >= 5)
        return writeSet(pix->view(), table, args[3], args[4].toInt(), args.value(5) == QLatin1String("--png"));
    return fail(QStringLiteral("unknown command %1").arg(args[0]));
}
