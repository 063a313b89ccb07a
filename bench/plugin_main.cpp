// quillmark-bench-plugin: the PIX image plugin beside Qt's own BMP reader on
// the same 4096 x 4096 frame, in time (alternating runs, medians) and in the
// peak memory a read adds to a process (each read in a child of its own).
#include "Report.h"
#include "Timing.h"

#include "core/pix/BmpWriter.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/PixWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

using namespace quill;
using namespace quill::bench;

namespace {

constexpr int kSide = 4096;
constexpr int kRuns = 31;

IndexedImage noisyFrame()
{
    IndexedImage image{kSide, kSide, QByteArray(qsizetype(kSide) * kSide, Qt::Uninitialized)};
    quint32 state = 12345;
    for (char& byte : image.pixels) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    return image;
}

QByteArray greyTable()
{
    QByteArray table(1024, '\0');
    for (int k = 0; k < 256; ++k)
        table[4 * k] = table[4 * k + 1] = table[4 * k + 2] = char(k);
    return table;
}

void writeOrDie(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

QImage readOrDie(const QString& path, QSize expected = {kSide, kSide})
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.size() != expected) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(path), qPrintable(reader.errorString()));
        std::exit(1);
    }
    return image;
}

// A line of /proc/self/status in KiB. Not getrusage: its peak carries over
// the parent's across exec, so a child started by a large parent sees that.
long statusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// From now on VmHWM is the peak reached after this call (Linux 4.0 on).
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) {
        std::fprintf(stderr, "cannot reset the peak memory\n");
        std::exit(1);
    }
}

// In the child: a small file of the same kind first, so the reader's own
// set-up is in the baseline; then what reading the large one adds.
int measurePeak(const QString& warmUp, const QString& path)
{
    readOrDie(warmUp, {4, 4});
    resetPeak();
    const long before = statusKiB("VmRSS:");
    const QImage image = readOrDie(path);
    std::printf("%ld\n", statusKiB("VmHWM:") - before);
    return image.isNull() ? 1 : 0;
}

long childPeak(const QString& warmUp, const QString& path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), warmUp, path});
    if (!child.waitForFinished(60000) || child.exitCode() != 0) {
        std::fprintf(stderr, "the memory child failed: %s\n", child.readAllStandardError().constData());
        std::exit(1);
    }
    return child.readAllStandardOutput().trimmed().toLong();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The build's plugin folder only: Qt's BMP reader is built into Qt Gui.
    QCoreApplication::setLibraryPaths({QStringLiteral(QUILLMARK_PLUGIN_ROOT)});
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--peak"))
        return measurePeak(args[2], args[3]);

    QTemporaryDir dir;
    const IndexedImage frame = noisyFrame();
    const QString pix = dir.filePath(QStringLiteral("LARGE.PIX"));
    const QString bmp = dir.filePath(QStringLiteral("large.bmp"));
    writeOrDie(pix, encodePix({{"LARGE.PIX", frame}}));
    writeOrDie(bmp, encodeBmp(frame, greyTable()));
    const IndexedImage tiny{4, 4, QByteArray(16, '\1')};
    writeOrDie(dir.filePath(QStringLiteral("SMALL.PIX")), encodePix({{"SMALL.PIX", tiny}}));
    writeOrDie(dir.filePath(QStringLiteral("small.bmp")), encodeBmp(tiny, greyTable()));
    // Both read as they are: the same indices, 8-bit indexed.
    if (readOrDie(pix).format() != QImage::Format_Indexed8 || readOrDie(bmp).format() != QImage::Format_Indexed8) {
        std::fprintf(stderr, "the two readers do not give the same kind of picture\n");
        return 1;
    }

    const Pair times = pairedMedians(kRuns, {[&] { readOrDie(pix); }, {}}, {[&] { readOrDie(bmp); }, {}});
    printRatio("read a 4096 x 4096 frame (plugin)", times.ours, "Qt's 8-bit BMP reader", times.reference, {1.2, "at most 1.2 x"});
    const long frameKiB = long(frame.pixels.size() / 1024);
    const long pixPeak = childPeak(dir.filePath(QStringLiteral("SMALL.PIX")), pix);
    const long bmpPeak = childPeak(dir.filePath(QStringLiteral("small.bmp")), bmp);
    std::printf("%-40s %9ld KiB | the frame %ld KiB, Qt's BMP reader %ld KiB\n", "peak memory a read adds (plugin)", pixPeak, frameKiB,
                bmpPeak);
    return 0;
}
