/*
 * Starts eight import commands at once on one PIX file, round after round, and compares what each
 * process reported with what the file, its backup and the folder then hold. runAtOnce returns
 * outcomes in the order of the commands, so index k ties together a writer, its picture and its
 * result. Most findings go into a Tally shared by all rounds and are judged only at the end, so
 * one bad round does not hide the others.
 */
#include "CliCopy.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace quill;
using quill::test::patternFrame;
using quill::test::patternImage;
using quill::test::readFileOrFail;
using quill::test::filesIn;
using quill::test::writeFileOrFail;

namespace {

// Each data row makes 8 x 6 = 48 imports, on files of eight frames with 160 x 160 = 25,600 pixels
// each.
constexpr int kWriters = 8;
constexpr int kRounds = 6;
constexpr int kSide = 160;

struct Outcome {
    // Stays -1 if the process did not start, crashed or ran out of time, so such a run counts as
    // refused.
    int exitCode = -1;
    QByteArray err;
};

// Starts every command before waiting for any, so their rewrites overlap.
std::vector<Outcome> runAtOnce(const QList<QStringList>& commands)
{
    // A QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList& args : commands) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(test::hermeticCli(), args);
    }
    std::vector<Outcome> outcomes;
    // Waits in starting order, whichever ends first. The 60 seconds apply to each wait, not to the
    // whole group.
    for (const auto& process : processes) {
        Outcome outcome;
        if (process->waitForFinished(60000) && process->exitStatus() == QProcess::NormalExit)
            outcome.exitCode = process->exitCode();
        outcome.err = process->readAllStandardError();
        outcomes.push_back(outcome);
    }
    return outcomes;
}

QByteArray framePixels(const QByteArray& pix, int number)
{
    // A number past the last frame gives an empty array, which equals no picture, so a vanished
    // frame counts as not imported.
    const FrameIndex index = indexFrames(pix);
    if (number >= index.frames.size())
        return {};
    return readFramePixels(pix, index.frames[number]).pixels;
}

// What a round found; every count must end at zero.
struct Tally {
    // These two add up to the number of imports run. A refusal is allowed, so `refused` is only
    // reported, while `succeeded` must end above zero.
    int succeeded = 0;
    int refused = 0;
    int lost = 0;          // reported done, yet not in the file
    int failedButDone = 0; // reported failed, yet in the file
    int badBackup = 0;     // backup missing or not the original
    int leftovers = 0;     // rounds that left files behind
    int extraLines = 0;    // failures that printed more than one line

    QString summary() const
    {
        // Each arg() fills the lowest marker still open, so the calls must keep the order of %1 to
        // %7.
        return QStringLiteral("%1 imports done, %2 refused; %3 lost, %4 failed but done, %5 rounds with a bad backup, "
                              "%6 with files left behind, %7 failures of more than one line")
            .arg(succeeded).arg(refused).arg(lost).arg(failedButDone).arg(badBackup).arg(leftovers).arg(extraLines);
    }
};

} // namespace

// Many writers at once on one PIX file (scripts, or a script and the window):
// whatever the order, every change reported as done is in the file, the
// backup is the file from before the first change, and nothing is left over.
class TestConcurrency : public QObject {
    Q_OBJECT

private slots:
    void importsIntoOneFileAtOnce_data();
    void importsIntoOneFileAtOnce();
};

void TestConcurrency::importsIntoOneFileAtOnce_data()
{
    QTest::addColumn<bool>("sameFrame");
    QTest::newRow("each writer its own frame") << false;
    QTest::newRow("every writer the same frame") << true;
}

void TestConcurrency::importsIntoOneFileAtOnce()
{
    QFETCH(bool, sameFrame);
    QList<PixFrame> frames;
    for (int k = 0; k < kWriters; ++k)
        frames.append(patternFrame("F" + QByteArray::number(k), kSide, kSide, k));
    // Encoded once, so every round starts from the same bytes and any backup can be compared with
    // them.
    const QByteArray original = encodePix(frames);
    const QByteArray table = Palette::fromPaletteFile({}, PaletteKind::Default).colourTable();

    Tally tally;
    for (int round = 0; round < kRounds; ++round) {
        QTemporaryDir dir;
        const QString pix = dir.filePath(QStringLiteral("SHARED.PIX"));
        writeFileOrFail(pix, original);
        QList<QStringList> commands;
        QList<IndexedImage> pictures;
        for (int k = 0; k < kWriters; ++k) {
            // Patterns 100 to 107, against 0 to 7 in the original frames, let the checks tell an
            // imported picture from the one it replaced.
            pictures.append(patternImage(kSide, kSide, 100 + k));
            const QString bmp = dir.filePath(QStringLiteral("p%1.bmp").arg(k));
            writeFileOrFail(bmp, encodeBmp(pictures.last(), table));
            commands.append({QStringLiteral("import"), pix, QStringLiteral("#%1").arg(sameFrame ? 0 : k), bmp});
        }
        const std::vector<Outcome> outcomes = runAtOnce(commands);

        const QByteArray after = readFileOrFail(pix);
        QList<QByteArray> winners; // for the same frame: the pictures reported as imported
        bool anyDone = false;
        for (int k = 0; k < kWriters; ++k) {
            const bool done = outcomes[k].exitCode == 0;
            anyDone = anyDone || done;
            (done ? tally.succeeded : tally.refused) += 1;
            // A refusal owes exactly one line, so a process that died without a word is counted
            // here too.
            if (!done && outcomes[k].err.count('\n') != 1)
                ++tally.extraLines;
            // With one shared frame a later writer rightly replaces an earlier one, so no import
            // can be judged alone; the candidates are gathered for the check after the loop.
            if (sameFrame) {
                if (done)
                    winners.append(pictures[k].pixels);
                continue;
            }
            const bool inFile = framePixels(after, k) == pictures[k].pixels;
            if (done && !inFile)
                ++tally.lost;
            if (!done && inFile)
                ++tally.failedButDone;
        }
        // If writers 3 and 5 report success, frame 0 must hold one of their two pictures. This
        // adds at most one loss a round, and nothing when all were refused.
        if (sameFrame && !winners.isEmpty() && !winners.contains(framePixels(after, 0)))
            ++tally.lost;
        // Every picture has its frame's size, so the length cannot change. Unlike the tallies, a
        // mismatch ends the test at once.
        QCOMPARE(after.size(), original.size());

        const QString backup = dir.filePath(QStringLiteral("SHARED.BAK"));
        // A round without a success may lack a backup, but one that exists must still equal the
        // original.
        if ((anyDone && !QFile::exists(backup)) || (QFile::exists(backup) && readFileOrFail(backup) != original))
            ++tally.badBackup;
        QStringList left = filesIn(dir.path());
        // What remains after the texture, its backup and the input pictures are taken out was left
        // by the commands.
        left.removeAll(QStringLiteral("SHARED.PIX"));
        left.removeAll(QStringLiteral("SHARED.BAK"));
        left.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".bmp")); });
        if (!left.isEmpty()) {
            ++tally.leftovers;
            qInfo("round %d left %s", round, qPrintable(left.join(QLatin1Char(' '))));
        }
        for (const Outcome& outcome : outcomes) {
            if (outcome.exitCode != 0)
                qInfo("refused: %s", outcome.err.trimmed().constData());
        }
    }
    qInfo("%s", qPrintable(tally.summary()));
    // Without a single success, the zero counts below would prove nothing.
    QVERIFY(tally.succeeded > 0);
    QCOMPARE(tally.lost, 0);
    QCOMPARE(tally.failedButDone, 0);
    QCOMPARE(tally.badBackup, 0);
    QCOMPARE(tally.leftovers, 0);
    QCOMPARE(tally.extraLines, 0);
}

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
