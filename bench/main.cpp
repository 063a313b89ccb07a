// quillmark-bench: generates its own workload and times the program's main
// operations beside what bounds them (cp for the disk, ImageMagick's convert
// for the same conversion where installed, a minimal Qt window for start-up).
// It prints each as a ratio; tests never time anything, this does.
#include "Timing.h"
#include "Workload.h"

#include "ui/editor/ImageOps.h"
#include "core/game/ConfigFile.h"
#include "ui/exchange/Preview.h"
#include "core/game/AppState.h"
#include "images/ImageConvert.h"
#include "core/pix/FileIo.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

using namespace quill;
using namespace quill::bench;

namespace {

constexpr int kRuns = 7;

QString cli;
QString windowed;

void line(const char* what, double ms, const char* reference = nullptr, double referenceMs = 0, const char* target = nullptr)
{
    std::printf("%-34s %9.2f ms", what, ms);
    if (reference && referenceMs > 0)
        std::printf("   %s %9.2f ms   ratio %5.2f", reference, referenceMs, ms / referenceMs);
    if (target)
        std::printf("   (target: %s)", target);
    std::printf("\n");
    std::fflush(stdout);
}

void reset(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

void cpTree(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    runOrDie(QStringLiteral("cp"), {QStringLiteral("-r"), from, to});
}

void benchList(const Workload& w)
{
    const double start = medianMs(kRuns, [] { runOrDie(cli, {QStringLiteral("--version")}); });
    const double process = medianMs(kRuns, [&] { runOrDie(cli, {QStringLiteral("list"), w.manyFrames}); });
    const QByteArray bytes = readWholeFile(w.manyFrames).value();
    const double inProcess = medianMs(kRuns, [&] { indexFrames(bytes); });
    line("list, 2000 frames (process)", process, "start alone", start);
    line("list, 2000 frames (index only)", inProcess, nullptr, 0, "under 5 ms");
}

void benchExportSet(const Workload& w)
{
    const QString out = w.root + QStringLiteral("/set");
    const double ours = medianMs(kRuns, [&] { runOrDie(cli, {QStringLiteral("export-set"), w.manyFrames, out}); }, [&] { reset(out); });
    const double cp = medianMs(kRuns, [&] { cpTree(out, out + QStringLiteral("-copy")); });
    line("export-set, 2000 frames", ours, "cp", cp, "within 2 x cp");
    if (!onPath(QStringLiteral("convert"))) {
        std::printf("%-34s ImageMagick's convert is not installed\n", "");
        return;
    }
    // ImageMagick cuts a sheet into tiles slowly (minutes for 2,000), so the
    // comparison runs on the first 200 frames, exported by both.
    constexpr int kFrames = 200;
    constexpr int kColumns = 10;
    const QByteArray bytes = readWholeFile(w.manyFrames).value();
    FrameIndex index = indexFrames(bytes);
    index.frames.resize(kFrames);
    QByteArray raw(qsizetype(64) * 64 * kFrames, '\0');
    for (int k = 0; k < kFrames; ++k)
        for (int row = 0; row < 64; ++row)
            std::memcpy(raw.data() + ((k / kColumns) * 64 + row) * 64 * kColumns + (k % kColumns) * 64,
                        bytes.constData() + index.frames[k].pixelOffset + row * 64, 64);
    const QString sheet = w.root + QStringLiteral("/sheet.gray");
    QFile file(sheet);
    if (!file.open(QIODevice::WriteOnly) || file.write(raw) != raw.size())
        qFatal("cannot write %s", qPrintable(sheet));
    file.close();
    const QString few = w.root + QStringLiteral("/FEW.PIX");
    QFile::copy(w.manyFrames, few);
    QFile::resize(few, index.frames.last().nextOffset() - 9); // the first 200 frames and their end block
    const QString fewOut = w.root + QStringLiteral("/few");
    const double ours200 = medianMs(kRuns, [&] { runOrDie(cli, {QStringLiteral("export-set"), few, fewOut}); }, [&] { reset(fewOut); });
    const QString magickOut = w.root + QStringLiteral("/magick");
    const double magick = medianMs(1, [&] {
        runOrDie(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("640x1280"), QStringLiteral("-depth"), QStringLiteral("8"),
                                             QStringLiteral("gray:") + sheet, QStringLiteral("-crop"), QStringLiteral("64x64"), QStringLiteral("+repage"),
                                             QStringLiteral("-type"), QStringLiteral("Palette"), magickOut + QStringLiteral("/f%04d.bmp")});
    }, [&] { reset(magickOut); });
    line("  200 frames: ImageMagick", magick, "ours", ours200, "ours 10 x faster");
}

void benchExportAll(const Workload& w)
{
    QProcess help;
    help.start(cli, {QStringLiteral("--help")});
    help.waitForFinished();
    if (!help.readAllStandardOutput().contains("export-all")) {
        std::printf("%-34s not in this build\n", "export-all");
        return;
    }
    const QString out = w.root + QStringLiteral("/all");
    const double ours = medianMs(3, [&] { runOrDie(cli, {QStringLiteral("export-all"), w.folder, out}); }, [&] { reset(out); });
    const double cp = medianMs(3, [&] { cpTree(out, out + QStringLiteral("-copy")); });
    line("export-all, 200 files", ours, "cp", cp, "within 2 x cp");
    reset(out);
    const long peak = peakKiB(cli, {QStringLiteral("export-all"), w.folder, out});
    qint64 largest = 0;
    for (const QString& name : {QStringLiteral("F000.PIX"), QStringLiteral("F002.PIX"), QStringLiteral("F004.PIX")})
        largest = std::max(largest, QFileInfo(w.folder + QLatin1Char('/') + name).size());
    const long baseline = peakKiB(cli, {QStringLiteral("--version")});
    std::printf("%-34s %9ld KiB peak (the program alone: %ld KiB; largest file %lld KiB)   (target: within 32 MiB of the largest file)\n",
                "export-all memory", peak, baseline, largest / 1024);
}

void benchImport(const Workload& w)
{
    const QString copy = w.root + QStringLiteral("/IMPORT.PIX");
    auto prepare = [&] {
        QFile::remove(copy);
        QFile::remove(w.root + QStringLiteral("/IMPORT.BAK"));
        QFile::copy(w.manyFrames, copy);
    };
    const double ours = medianMs(kRuns, [&] { runOrDie(cli, {QStringLiteral("import"), copy, QStringLiteral("#0"), w.importBmp}); }, prepare);
    const double cp = medianMs(kRuns, [&] { runOrDie(QStringLiteral("cp"), {w.manyFrames, copy + QStringLiteral(".cp")}); });
    line("import into an 8 MB file", ours, "cp of the file", cp);
}

void benchEditor(const Workload& w)
{
    const QByteArray bytes = readWholeFile(w.bigFrame).value();
    const FrameLocation frame = firstFrame(bytes).value();
    const QByteArray table = buildColourTable(readWholeFile(w.game + QStringLiteral("/data/reg/palettes/drrender.pal")).value(), 0, PaletteKind::Default);
    const IndexedImage indices = readFramePixels(bytes, frame);
    const QList<QRgb> palette = toColourList(table);
    QImage view;
    const double drawing = medianMs(kRuns, [&] { drawView(indices, palette, 1, view); });
    line("editor view of the indices, 1024 x 1024", drawing, nullptr, 0, "under 50 ms");
    IndexedImage canvas = blankIndices(1024, 1024, 255);
    std::bitset<256> black;
    black.set(0);
    const double fill = medianMs(kRuns, [&] { floodFillBounded(canvas, QPoint(512, 512), 7, black); },
                                 [&] { canvas = blankIndices(1024, 1024, 255); });
    line("flood fill, 1024 x 1024", fill);
}

void benchPreview(const Workload& w)
{
    AppState state;
    state.appDir = w.root + QLatin1Char('/');
    state.carmaDir() = w.game + QLatin1Char('/');
    state.loadPalettes();
    const double build = medianMs(kRuns, [&] {
        Preview preview(state);
        preview.setSource(w.previewFile);
        preview.show();
    });
    line("preview sheet, 196 frames", build, nullptr, 0, "under 150 ms");
}

void benchStart(const Workload& w)
{
    // A copy of the program beside its own configuration, so the user's is untouched.
    const QString program = w.root + QStringLiteral("/quillmark");
    QFile::copy(windowed, program);
    QFile::setPermissions(program, QFile::permissions(windowed));
    // No About window at the end: the measure stops at the first frame.
    const QString config = w.root + QStringLiteral("/QUILLMRK.CFG");
    Settings settings;
    if (!writeConfigDefaults(config, w.game + QLatin1Char('/')) || !writeConfigSettings(config, settings))
        qFatal("cannot write %s", qPrintable(config));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLMARK_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const double ours = medianMs(kRuns, [&] { runOrDie(program, {QStringLiteral("big")}, environment); });
    const double minimal = medianMs(kRuns, [&] { runOrDie(QCoreApplication::applicationFilePath(), {QStringLiteral("--minimal-window")}, environment); });
    line("start until the first frame shows", ours, "minimal Qt window", minimal, "within 1.5 x");
}

// The reference for start-up: a window with one line of text (so it loads
// the fonts, as every window with a caption must) that paints once, then quits.
int minimalWindow(int argc, char* argv[])
{
    QApplication app(argc, argv);
    class Once : public QLabel {
    public:
        Once() : QLabel(QStringLiteral("Quillmark")) {}

    protected:
        void paintEvent(QPaintEvent* event) override
        {
            QLabel::paintEvent(event);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
    } window;
    window.resize(640, 400);
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--minimal-window")
        return minimalWindow(argc, argv);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QString programs = QStringLiteral(QUILLMARK_PROGRAM_DIR);
    cli = programs + QStringLiteral("/quillmark-cli");
    windowed = QStringLiteral(QUILLMARK_TIMED_WINDOW);
    QTemporaryDir root;
    std::printf("Generating the workload in %s ...\n", qPrintable(root.path()));
    const Workload w = makeWorkload(root.path());
    benchList(w);
    benchExportSet(w);
    benchExportAll(w);
    benchImport(w);
    benchEditor(w);
    benchPreview(w);
    benchStart(w);
    return 0;
}
