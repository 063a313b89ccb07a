// quillmark-bench: generates its own workload and times the program's main
// operations beside what bounds them (cp for the disk, a crash-safe copy for
// a rewrite, ImageMagick and Pillow for the same conversion where installed,
// a minimal Qt window for start-up). It prints each as a ratio with the
// target beside it; tests never time anything, this does.
#include "app/ProcessMemory.h"
#include "Disk.h"
#include "Peers.h"
#include "Report.h"
#include "Timing.h"
#include "Workload.h"

#include "ui/editor/ImageOps.h"
#include "core/pix/IndexOps.h"
#include "core/game/ConfigFile.h"
#include "ui/exchange/Preview.h"
#include "ui/common/AppState.h"
#include "images/ImageConvert.h"
#include "core/pix/FileIo.h"
#include "core/pix/Palette.h"
#include "core/pix/PixDocument.h"
#include "core/pix/PixLayout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

using namespace quill;
using namespace quill::bench;

namespace {

constexpr int kRuns = 7;
// A start is short and its runs spread widely on a busy machine: more of them.
constexpr int kStartRuns = 15;

// The platform the caller named for Qt, before the benchmark's own process
// takes the offscreen one: empty when none was named.
QByteArray g_callerPlatform;

void benchList(const Programs& programs, const Workload& w)
{
    const Pair list = pairedMedians(kRuns, {[&] { runOrDie(programs.cli, {QStringLiteral("list"), w.manyFrames}); }, {}},
                                    {[&] { runOrDie(programs.cli, {QStringLiteral("--version")}); }, {}});
    printRatio("list, 2000 frames (process)", list.ours, "the program's start alone", list.reference, Target{});
    const QByteArray bytes = readWholeFile(w.manyFrames).value();
    printTime("list, 2000 frames (index only)", medianMs(kRuns, [&] { (void)indexFrames(bytes); }), 5.0, "under 5 ms");
}

void benchEditor(const Workload& w)
{
    const QByteArray bytes = readWholeFile(w.bigFrame).value();
    const FrameLocation frame = firstFrame(bytes).value();
    const QByteArray table = Palette::fromPaletteFile(readWholeFile(w.game + QStringLiteral("/data/reg/palettes/drrender.pal")).value(), PaletteKind::Default).colourTable();
    const IndexedImage indices = readFramePixels(bytes, frame);
    const QList<QRgb> palette = toColourList(table);
    QImage view;
    printTime("editor view of the indices, 1024 x 1024", medianMs(kRuns, [&] { drawView(indices, palette, 1, view); }), 50.0, "under 50 ms");
    IndexedImage canvas = blankIndices(1024, 1024, 255);
    std::bitset<256> black;
    black.set(0);
    const double fill = medianMs(kRuns, [&] { floodFillBounded(canvas, QPoint(512, 512), 7, black); },
                                 [&] { canvas = blankIndices(1024, 1024, 255); });
    printTime("flood fill, 1024 x 1024", fill);
}

void benchPreview(const Workload& w)
{
    AppState state;
    state.appDir = w.root + QLatin1Char('/');
    state.carmaDir() = w.game + QLatin1Char('/');
    state.loadPalettes();
    const double build = medianMs(kRuns, [&] {
        Preview preview(state.tmpBmpPath());
        preview.setSource(PixDocument::open(w.previewFile).value(), state.palette());
        preview.show();
    });
    printTime("preview sheet, 196 frames", build, 150.0, "under 150 ms");
}

// CLOCK_MONOTONIC in nanoseconds: one clock for every process on the machine,
// so a time printed by the child can be set against one taken here.
qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Runs a program that prints "first-paint <ns>" once its first frame is on
// screen and then ends; records the time from just before the start to that
// line. The run as a whole (to the process's end) is timed by the caller.
void timedStart(const QString& program, const QStringList& args, const QProcessEnvironment& environment, std::vector<double>& paintMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 before = monotonicNs();
    process.start(program, args);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("benchmark step failed: %s %s", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))));
    const QByteArray out = process.readAllStandardOutput();
    const qsizetype at = out.indexOf("first-paint ");
    bool ok = false;
    const qint64 painted = at < 0 ? 0 : out.mid(at + 12).split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || painted < before)
        qFatal("no first paint reported by %s %s", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))));
    paintMs.push_back(double(painted - before) / 1e6);
}

// Both sides, alternating: to the first frame on screen (held to the target)
// and, from the same runs, to the process's end (for information: it holds
// the work started after the paint and the teardown).
void benchStartPair(const char* paintLabel, const char* exitLabel, const std::function<void(std::vector<double>&)>& ours,
                    const std::function<void(std::vector<double>&)>& minimal)
{
    std::vector<double> oursPaint;
    std::vector<double> minimalPaint;
    const Pair exit = pairedMedians(kStartRuns, {[&] { ours(oursPaint); }, {}}, {[&] { minimal(minimalPaint); }, {}});
    printRatio(paintLabel, median(oursPaint), "minimal Qt window", median(minimalPaint), Target{1.4, "at most 1.4 x"});
    printRatio(exitLabel, exit.ours, "minimal Qt window", exit.reference, Target{});
}

// A virtual X server with a light window manager on it, for as long as this
// lives: the window starts as it does for a user, drawn by a real X server,
// managed and maximised. Empty when Xvfb or openbox is missing.
class VirtualDesktop {
public:
    VirtualDesktop()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString wm = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || wm.isEmpty())
            return;
        // -displayfd 1: the server picks a free display and names it on its output.
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            return;
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        m_wm.setProcessEnvironment(environment);
        m_wm.setStandardOutputFile(QProcess::nullDevice());
        m_wm.setStandardErrorFile(QProcess::nullDevice());
        m_wm.start(wm, {});
        // Until the manager has taken the screen: a window mapped before would open unmanaged.
        QThread::msleep(1000);
    }
    ~VirtualDesktop()
    {
        for (QProcess* process : {&m_wm, &m_server}) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QProcess m_wm;
    QString m_display;
};

void benchStart(const Programs& programs, const Workload& w)
{
    // A copy of the program beside its own configuration, so the user's is untouched.
    const QString program = w.root + QStringLiteral("/quillmark");
    QFile::copy(programs.windowed, program);
    QFile::setPermissions(program, QFile::permissions(programs.windowed));
    // No About window at the end: the measure stops at the first frame.
    const QString config = w.root + QStringLiteral("/QUILLMRK.CFG");
    Settings settings;
    if (!writeConfigDefaults(config, w.game + QLatin1Char('/')) || !writeConfigSettings(config, settings))
        qFatal("cannot write %s", qPrintable(config));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLMARK_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    // The caller's platform when it names one, else Xvfb with a window manager, else none at all.
    std::optional<VirtualDesktop> desktop;
    if (g_callerPlatform.isEmpty()) {
        desktop.emplace();
        if (desktop->display().isEmpty()) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            environment.insert(QStringLiteral("DISPLAY"), desktop->display());
        }
    }
    std::printf("start on %s\n", desktop && !desktop->display().isEmpty() ? "Xvfb with openbox, both windows maximised"
                                                                        : qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"))));
    const auto minimal = [&](std::vector<double>& times) {
        timedStart(QCoreApplication::applicationFilePath(), {QStringLiteral("--minimal-window")}, environment, times);
    };
    benchStartPair("start to first frame, 1024 x 1024", "start to exit, 1024 x 1024",
                   [&](std::vector<double>& times) { timedStart(program, {QStringLiteral("big")}, environment, times); }, minimal);
    benchStartPair("start to first frame, 4096 x 4096", "start to exit, 4096 x 4096",
                   [&](std::vector<double>& times) { timedStart(program, {QStringLiteral("huge")}, environment, times); }, minimal);
    // The same window with no file to show: what its controls cost alone, the
    // least either line above can come to.
    QProcessEnvironment noFile = environment;
    noFile.insert(QStringLiteral("QUILLMARK_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("window"));
    std::vector<double> windowPaint;
    std::vector<double> minimalPaint;
    pairedMedians(kStartRuns, {[&] { timedStart(program, {}, noFile, windowPaint); }, {}}, {[&] { minimal(minimalPaint); }, {}});
    printRatio("start to first paint, no file", median(windowPaint), "minimal Qt window", median(minimalPaint), Target{1.4, "at most 1.4 x"});
}

// The reference for start-up: a window with one line of text (so it loads
// the fonts, as every window with a caption must) that paints once, reports
// the moment as the program does, then quits.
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
            if (m_done)
                return;
            m_done = true;
            QTimer::singleShot(0, qApp, [] {
                std::printf("first-paint %lld\n", static_cast<long long>(monotonicNs()));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }

    private:
        bool m_done = false;
    } window;
    // As the program's window opens: maximised.
    window.showMaximized();
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    quill::keepEncoderMemoryInHeap();
    if (argc > 1 && QByteArray(argv[1]) == "--minimal-window")
        return minimalWindow(argc, argv);
    g_callerPlatform = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QString dir = QStringLiteral(QUILLMARK_PROGRAM_DIR);
    const Programs programs{dir + QStringLiteral("/quillmark-cli"), QStringLiteral(QUILLMARK_TIMED_WINDOW),
                            QCoreApplication::applicationDirPath() + QStringLiteral("/quillmark-bench-writer")};
    QTemporaryDir root;
    // QUILLMARK_BENCH_KEEP=1 leaves the workload behind, to time a command by hand.
    root.setAutoRemove(!qEnvironmentVariableIsSet("QUILLMARK_BENCH_KEEP"));
    std::printf("Generating the workload in %s ...\n", qPrintable(root.path()));
    const Workload w = makeWorkload(root.path());
    printMachine("Before");
    std::printf("Ratios are ours / the reference (below 1: ours is faster); medians of %d alternating runs (%d for a start). "
                "\"N cores\": held to the first N of the CPUs above.\n",
                kRuns, kStartRuns);
    // Named groups alone when some are named (quillmark-bench set start), else all.
    const QStringList wanted = QCoreApplication::arguments().mid(1);
    const std::pair<const char*, std::function<void()>> groups[] = {
        {"list", [&] { benchList(programs, w); }},
        {"set", [&] { benchExportSet(programs, w); }},
        {"peers", [&] { benchPeers(w, programs.cli); }},
        {"all", [&] { benchExportAll(programs, w); }},
        {"frame", [&] { benchOneLargeFrame(programs, w); }},
        {"framepng", [&] { benchLargeFramePng(w, programs.cli); }},
        {"encode", [&] { benchEncoders(w); }},
        {"png", [&] { benchPngLevels(w); }},
        {"import", [&] { benchImport(programs, w); }},
        {"author", [&] { benchAuthoring(programs, w); }},
        {"editor", [&] { benchEditor(w); }},
        {"preview", [&] { benchPreview(w); }},
        {"start", [&] { benchStart(programs, w); }},
    };
    for (const auto& [name, run] : groups)
        if (wanted.isEmpty() || wanted.contains(QLatin1String(name)))
            run();
    printMachine("After");
    return 0;
}
