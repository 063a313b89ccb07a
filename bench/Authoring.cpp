#include "Disk.h"

#include "Report.h"

#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace quill::bench {

namespace {

constexpr int kRuns = 7;

struct AuthoringCase {
    const char* what;
    QStringList args; // after the command line's name; the PIX file is the second
};

// The least a crash-safe rewrite of `file` takes with coreutils, from a fresh
// copy of `content` with nothing left for the disk to write.
Side safeCopyOf(const QString& content, const QString& file)
{
    const QString temporary = file + QStringLiteral(".tmp");
    return {[=] {
                runOrDie(QStringLiteral("cp"), {file, temporary});
                runOrDie(QStringLiteral("sync"), {temporary});
                runOrDie(QStringLiteral("mv"), {QStringLiteral("-f"), temporary, file});
            },
            [=] {
                QFile::remove(file);
                QFile::copy(content, file);
                ::sync();
            }};
}

// The 8 MB file fresh, its backup already there: what a user's second change meets.
std::function<void()> freshPix(const QString& pix, const QString& content)
{
    const QString backup = pix.left(pix.size() - 4) + QStringLiteral(".BAK");
    return [=] {
        QFile::remove(pix);
        QFile::remove(backup);
        QFile::copy(content, pix);
        QFile::copy(content, backup);
        ::sync();
    };
}

void printAuthoringMemory(const char* what, const QString& cli, const QStringList& args, const std::function<void()>& fresh,
                          long writtenKiB)
{
    fresh();
    const long peak = peakKiB(cli, args);
    const long baseline = peakKiB(cli, {QStringLiteral("--version")});
    if (peak < 0 || baseline < 0)
        return printNote("GNU time is not installed: no memory figures");
    // The constant: what reading one picture and indexing the file take beside the frame's own bytes.
    const long limit = writtenKiB + 2048;
    std::printf("  %-38s %9ld KiB above the program alone (%ld KiB) | target the frames written plus 2 MiB, %ld KiB [%s]\n", what,
                peak - baseline, baseline, limit, peak - baseline <= limit ? "met" : "MISSED");
    std::fflush(stdout);
}

} // namespace

void benchAuthoring(const Programs& programs, const Workload& w)
{
    const QString pix = w.root + QStringLiteral("/AUTHOR.PIX");
    const QString game = w.game;
    // pack --force replaces the 8 MB file with one 2048 x 4096 frame: as many bytes again.
    const QString picture = w.root + QStringLiteral("/pack.bmp");
    const IndexedImage packed = textureLikeFrame(2048, 4096, 7);
    QFile out(picture);
    if (!out.open(QIODevice::WriteOnly) || out.write(encodeBmp(packed, loadGamePalette(game, PaletteKind::Default).colourTable())) < 0)
        qFatal("cannot write %s", qPrintable(picture));
    out.close();
    const QList<AuthoringCase> cases{
        {"add a 64 x 64 frame to an 8 MB file", {QStringLiteral("add"), pix, QStringLiteral("ADDED.PIX"), w.importBmp, QStringLiteral("--game"), game}},
        {"remove a frame of an 8 MB file", {QStringLiteral("remove"), pix, QStringLiteral("#1000")}},
        {"rename a frame of an 8 MB file", {QStringLiteral("rename"), pix, QStringLiteral("#1000"), QStringLiteral("RENAMED.PIX")}},
        {"pack --force over an 8 MB file", {QStringLiteral("pack"), pix, picture, QStringLiteral("--force"), QStringLiteral("--game"), game}},
    };
    const std::function<void()> fresh = freshPix(pix, w.manyFrames);
    const QString reference = w.root + QStringLiteral("/AUTHREF.PIX");
    const Target target{1.2, "at most 1.2 x"};
    for (const AuthoringCase& c : cases) {
        const bool packing = c.args.first() == QLatin1String("pack");
        // The reference rewrites as many bytes as the command leaves on disk.
        const Side safeCopy = safeCopyOf(packing ? picture : w.manyFrames, reference);
        const Pair times = pairedMedians(kRuns, {[&] { runOrDie(programs.cli, c.args); }, fresh}, safeCopy);
        printRatio(c.what, times.ours, "cp to temporary, sync, mv", times.reference, target);
        printAuthoringMemory("memory", programs.cli, c.args, fresh, packing ? long(packed.pixels.size() / 1024) : 4);
    }
    QFile::remove(picture);
}

} // namespace quill::bench
