/*
 * Checks writeFilesInParallel and FileReplacement against real files in temporary folders. Jobs
 * come from the frames of a generated PIX or are built by hand, with bytes that follow from the
 * job's number, and go in as one list with a thread count and an optional progress callback. The
 * report that comes back is then compared with what lies on disk. The order in which threads take
 * up jobs may differ from run to run, so the tests check what has to hold for any order.
 */
#include "core/pix/BmpWriter.h"
#include "core/pix/FileReplacement.h"
#include "core/pix/ParallelWrite.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"
#include "support/NoThreads.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quill;
using quill::test::filesIn;

namespace {

// Builds 256 entries of four bytes: the first three hold the entry's own number, the fourth stays
// 0. Entry 200 fills bytes 800 to 802 with the value 200.
QByteArray greyTable()
{
    QByteArray table(1024, '\0');
    for (int k = 0; k < 256; ++k)
        table[4 * k] = table[4 * k + 1] = table[4 * k + 2] = static_cast<char>(k);
    return table;
}

// Frames of assorted widths (padded and not), and one above the size that
// is streamed instead of encoded whole.
QByteArray assortedPix(int count)
{
    // Widths run 1, 8, 15 up to 64 and start over after ten frames; heights cycle from 1 to 9. The
    // large frame is added on top, so a count of 60 gives 61 frames.
    QList<PixFrame> frames;
    for (int k = 0; k < count; ++k)
        frames.append(test::patternFrame("F" + QByteArray::number(k) + ".PIX", 1 + k * 7 % 70, 1 + k % 9, k));
    frames.append(test::patternFrame("LARGE.PIX", 1031, 1030, 5));
    return encodePix(frames);
}

// Pads the number to three digits, 7 giving F007.BMP, so that names sort in job order up to 999.
// Comparing a folder listing with names made by counting rests on this.
QString nameOf(int k)
{
    return QStringLiteral("F%1.BMP").arg(k, 3, 10, QLatin1Char('0'));
}

QList<FileJob> bmpJobs(const QByteArray& pix, const QByteArray& table, const QString& folder)
{
    QList<FileJob> jobs;
    const FrameIndex index = indexFrames(pix);
    for (int k = 0; k < index.frames.size(); ++k)
        jobs.append(bmpFrameJob(QDir(folder).filePath(nameOf(k)), pix, index.frames[k], table));
    return jobs;
}

// A job whose bytes are its number, written in pieces so a stop halfway shows.
FileJob numberedJob(const QString& folder, int k, std::function<void()> before = {})
{
    // The fields are path, write and make; make stays empty, so the bytes go straight to the
    // device. Job 27 writes 4000 times 'b', since 27 % 26 is 1. before runs inside write and holds
    // up whichever thread is writing the file. An empty one must be skipped, as calling it would
    // throw.
    return {QDir(folder).filePath(nameOf(k)), [k, before](QIODevice& out) -> Status {
                if (before)
                    before();
                for (int piece = 0; piece < 4; ++piece)
                    if (out.write(QByteArray(1000, char('a' + k % 26))) != 1000)
                        return Error{QStringLiteral("short write")};
                return {};
            }, {}};
}

} // namespace

// QTest calls the private slots one after another and runs a test once for each row of the _data
// slot that bears its name. Each test makes its own temporary folder, so none depends on files
// another left behind.
class TestParallelWrite : public QObject {
    Q_OBJECT

private slots:
    void sameFilesWhateverTheThreadCount();
    void progressIsToldOnTheCallingThread();
    void cancelLeavesWholeFilesOfAPrefix();
    void failureIsTheEarliestJobsAndLeavesNoTemporary_data();
    void failureIsTheEarliestJobsAndLeavesNoTemporary();
    void madeFilesAfterAFailureAreNeverBegun_data();
    void madeFilesAfterAFailureAreNeverBegun();
    void slowFileStillTellsProgress();
    void keepGoingListsEveryFailure();
    void replacementTargets_data();
    void replacementTargets();
    void noThreadToSpareWritesOnTheCallingThread();
};

void TestParallelWrite::sameFilesWhateverTheThreadCount()
{
    QTemporaryDir dir;
    const QByteArray pix = assortedPix(60);
    const QByteArray table = greyTable();
    const FrameIndex index = indexFrames(pix);
    QStringList expected;
    for (int k = 0; k < index.frames.size(); ++k)
        expected.append(nameOf(k));
    for (const int threads : {1, 4}) {
        const QString folder = dir.filePath(QString::number(threads));
        QVERIFY(QDir().mkpath(folder));
        // A longer file already there must be replaced whole.
        test::writeFileOrFail(QDir(folder).filePath(nameOf(3)), QByteArray(200000, 'x'));
        const Result<ParallelWriteReport> report = writeFilesInParallel(bmpJobs(pix, table, folder), {threads, {}});
        QVERIFY2(report.ok(), qPrintable(report.error()));
        QCOMPARE(report->written, int(index.frames.size()));
        QVERIFY(!report->cancelled);
        QCOMPARE(filesIn(folder), expected);
        // The expected bytes come from encodeBmp on the whole frame, so the large frame's streamed
        // file has to equal the encoding made in one piece.
        for (int k = 0; k < index.frames.size(); ++k)
            QCOMPARE(test::readFileOrFail(QDir(folder).filePath(nameOf(k))), encodeBmp(readFramePixels(pix, index.frames[k]), table));
    }
}

void TestParallelWrite::progressIsToldOnTheCallingThread()
{
    QTemporaryDir dir;
    constexpr int kJobs = 300;
    QList<FileJob> jobs;
    for (int k = 0; k < kJobs; ++k)
        jobs.append(numberedJob(dir.path(), k));
    // These are plain variables without a lock. That works as long as the callback runs on the
    // thread that made the call, which is what elsewhere records.
    QList<int> told;
    bool elsewhere = false;
    int totalTold = 0;
    QThread* const caller = QThread::currentThread();
    const Result<ParallelWriteReport> report = writeFilesInParallel(jobs, {4, [&](int done, int total) {
                                                                               elsewhere = elsewhere || QThread::currentThread() != caller;
                                                                               told.append(done);
                                                                               totalTold = total;
                                                                               return true;
                                                                           }});
    QVERIFY(report.ok());
    QVERIFY(!elsewhere);
    QCOMPARE(totalTold, kJobs);
    QVERIFY(!told.isEmpty());
    QCOMPARE(told.last(), kJobs);
    for (int i = 1; i < told.size(); ++i)
        QVERIFY2(told[i] >= told[i - 1], "the count told must never go down");
    QCOMPARE(report->written, kJobs);
    QCOMPARE(filesIn(dir.path()).size(), kJobs);
}

// Jobs after the first few wait until the cancel has been asked for, so the
// batch cannot have run to its end before it is told to stop.
void TestParallelWrite::cancelLeavesWholeFilesOfAPrefix()
{
    QTemporaryDir dir;
    constexpr int kJobs = 100;
    constexpr int kThreads = 4;
    std::atomic<bool> cancelAsked{false};
    auto waitForCancel = [&] {
        // The wait gives up after ten seconds, so a callback that never comes ends in the failed
        // check on calls and not in an endless wait.
        QElapsedTimer waited;
        waited.start();
        while (!cancelAsked.load() && waited.elapsed() < 10000)
            QThread::msleep(1);
    };
    QList<FileJob> jobs;
    // Jobs 0 to 3 are free to finish at once; jobs 4 to 99 hold their threads until the flag is
    // set. The empty function is spelled out as std::function so that both arms of the conditional
    // have a common type.
    for (int k = 0; k < kJobs; ++k)
        jobs.append(numberedJob(dir.path(), k, k < kThreads ? std::function<void()>{} : waitForCancel));
    int calls = 0;
    const Result<ParallelWriteReport> report = writeFilesInParallel(jobs, {kThreads, [&](int, int) {
                                                                               ++calls;
                                                                               cancelAsked.store(true);
                                                                               return false;
                                                                           }});
    QVERIFY(report.ok());
    QCOMPARE(calls, 1);
    QVERIFY(report->cancelled);
    QVERIFY(report->written >= 1 && report->written < kJobs);
    // The count in written also tells which files to expect: jobs 0 to written - 1 without a gap,
    // with all 4000 bytes, and no other name in the folder.
    QStringList expected;
    for (int k = 0; k < report->written; ++k) {
        expected.append(nameOf(k));
        QCOMPARE(test::readFileOrFail(QDir(dir.path()).filePath(nameOf(k))), QByteArray(4000, char('a' + k % 26)));
    }
    QCOMPARE(filesIn(dir.path()), expected);
}

void TestParallelWrite::failureIsTheEarliestJobsAndLeavesNoTemporary_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("four threads") << 4;
}

// Jobs 5 and 9 fail halfway through their bytes: whichever thread fails
// first, job 5's failure is the one told, and neither leaves a file behind.
void TestParallelWrite::failureIsTheEarliestJobsAndLeavesNoTemporary()
{
    QFETCH(int, threads);
    QTemporaryDir dir;
    QList<FileJob> jobs;
    for (int k = 0; k < 20; ++k)
        jobs.append(numberedJob(dir.path(), k));
    // Both jobs write 500 bytes before they fail, so there is a half-made output to clear away.
    // With four threads job 9 may fail first, yet its message has to give way to job 5's.
    for (const int failing : {5, 9}) {
        jobs[failing].write = [failing](QIODevice& out) -> Status {
            out.write(QByteArray(500, 'z'));
            return Error{QStringLiteral("job %1 failed").arg(failing)};
        };
    }
    // Job 20 borrows job 0's write and fails because its folder is missing. It stands behind job
    // 5, so its error must not be the one reported here; the second call runs it alone to see its
    // message.
    jobs.append({dir.filePath(QStringLiteral("missing/LAST.BMP")), jobs[0].write, jobs[0].make});
    const Result<ParallelWriteReport> report = writeFilesInParallel(jobs, {threads, {}});
    QVERIFY(!report.ok());
    QCOMPARE(report.error(), QStringLiteral("job 5 failed"));
    // Which jobs after 5 got written depends on timing, so the listing is searched for names that
    // must be absent and not compared as a whole.
    for (const QString& name : filesIn(dir.path())) {
        QVERIFY2(!name.endsWith(QLatin1String(".tmp")), qPrintable(name));
        QVERIFY(name != nameOf(5) && name != nameOf(9));
    }
    QVERIFY(QFileInfo::exists(dir.filePath(nameOf(4))));

    // A folder that is not there fails with the file's path.
    const Result<ParallelWriteReport> missing = writeFilesInParallel({jobs.last()}, {threads, {}});
    QVERIFY(!missing.ok());
    QVERIFY2(missing.error().contains(jobs.last().path), qPrintable(missing.error()));
}

// A window answers its Cancel only inside the progress call, so one file
// that takes long must not silence it.
void TestParallelWrite::madeFilesAfterAFailureAreNeverBegun_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("two threads") << 2;
    QTest::newRow("four threads") << 4;
}

// Files made in memory are written in their jobs' order whichever worker
// made them first: job 5 takes its time and fails, and the files the other
// workers made meanwhile for jobs 6 on are never begun, those before it whole.
void TestParallelWrite::madeFilesAfterAFailureAreNeverBegun()
{
    QFETCH(int, threads);
    QTemporaryDir dir;
    QList<FileJob> jobs;
    for (int k = 0; k < 20; ++k) {
        // With write left empty and make returning the whole content, making the bytes and writing
        // the file are separate steps for these jobs.
        jobs.append({QDir(dir.path()).filePath(nameOf(k)), {}, [k]() -> Result<QByteArray> {
                         if (k != 5)
                             return QByteArray(3000, char('a' + k));
                         // The sleep leaves the other workers 100 ms to make the bytes of later
                         // jobs before this failure is known.
                         QThread::msleep(100);
                         return Error{QStringLiteral("job 5 failed")};
                     }});
    }
    const Result<ParallelWriteReport> report = writeFilesInParallel(jobs, {threads, {}});
    QVERIFY(!report.ok());
    QCOMPARE(report.error(), QStringLiteral("job 5 failed"));
    QStringList expected;
    for (int k = 0; k < 5; ++k) {
        expected.append(nameOf(k));
        QCOMPARE(test::readFileOrFail(QDir(dir.path()).filePath(nameOf(k))), QByteArray(3000, char('a' + k)));
    }
    QCOMPARE(filesIn(dir.path()), expected);
}

// The one job sleeps 450 ms inside its write, so the done count stays 0 for that long. Two calls
// with 0 must arrive before the last one reports 1, which a callback made only on finished files
// could not deliver.
void TestParallelWrite::slowFileStillTellsProgress()
{
    QTemporaryDir dir;
    const QList<FileJob> jobs{numberedJob(dir.path(), 0, [] { QThread::msleep(450); })};
    QList<int> told;
    const Result<ParallelWriteReport> report = writeFilesInParallel(jobs, {1, [&](int done, int) {
                                                                               told.append(done);
                                                                               return true;
                                                                           }});
    QVERIFY(report.ok());
    QVERIFY2(told.count(0) >= 2, qPrintable(QStringLiteral("told %1 times while the file was written").arg(told.count(0))));
    QCOMPARE(told.last(), 1);
}

// Files that do not depend on one another: each failure is listed, in job
// order, and every other file is written.
void TestParallelWrite::keepGoingListsEveryFailure()
{
    QTemporaryDir dir;
    QList<FileJob> jobs;
    for (int k = 0; k < 30; ++k)
        jobs.append(numberedJob(dir.path(), k));
    for (const int failing : {21, 5}) {
        jobs[failing].write = [failing](QIODevice& out) -> Status {
            out.write(QByteArray(500, 'z'));
            return Error{QStringLiteral("job %1 failed").arg(failing)};
        };
    }
    // The third option, true here, lets the batch go on past a failure. The call then succeeds as
    // a whole and the errors move into failures, so ok() alone does not say that all files are
    // there: 30 jobs less 2 give 28.
    const Result<ParallelWriteReport> report = writeFilesInParallel(jobs, {4, {}, true});
    QVERIFY(report.ok());
    QCOMPARE(report->written, 28);
    QVERIFY(!report->cancelled);
    QCOMPARE(report->failures.size(), 2);
    QCOMPARE(report->failures[0].job, 5);
    QCOMPARE(report->failures[0].error, QStringLiteral("job 5 failed"));
    QCOMPARE(report->failures[1].job, 21);
    const QStringList files = filesIn(dir.path());
    QCOMPARE(files.size(), 28);
    QVERIFY(!files.contains(nameOf(5)) && !files.contains(nameOf(21)));
}

void TestParallelWrite::replacementTargets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("an existing file keeps its permissions") << "mode";
    QTest::newRow("a link: the file it points to is replaced, the link stays") << "link";
    QTest::newRow("a link to nothing is replaced by the file") << "dangling";
    QTest::newRow("a pipe with a reader is written into and stays a pipe") << "fifo";
    QTest::newRow("a pipe without a reader fails at once") << "unread fifo";
    QTest::newRow("a folder is refused") << "folder";
}

// Puts one kind of thing at the target path, replaces it through FileReplacement and looks at what
// is there afterwards. The order is open, write to device, commit; status holds the refusal
// whether it comes from open or from commit.
void TestParallelWrite::replacementTargets()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target.bmp"));
    const QString real = dir.filePath(QStringLiteral("real.bmp"));
    const QByteArray bytes(3000, 'n');
    int reader = -1;
#ifdef Q_OS_WIN
    Q_UNUSED(reader)
    if (kind != QLatin1String("folder"))
        QSKIP("permission bits, symbolic links and FIFOs are POSIX's");
#endif
    if (kind == QLatin1String("mode")) {
        test::writeFileOrFail(target, "old");
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    } else if (kind == QLatin1String("link")) {
        test::writeFileOrFail(real, "old");
        QVERIFY(QFile::link(real, target));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere.bmp")), target));
#ifndef Q_OS_WIN
    } else if (kind.endsWith(QLatin1String("fifo"))) {
        QVERIFY(::mkfifo(QFile::encodeName(target).constData(), 0644) == 0);
        // O_NONBLOCK lets the read end open while nobody has the pipe open for writing. Without it
        // this call would wait for good, since the writer comes later on the same thread. The row
        // without a reader leaves reader at -1.
        if (kind == QLatin1String("fifo"))
            reader = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_NONBLOCK);
#endif
    } else {
        QVERIFY(QDir().mkpath(target));
    }

    FileReplacement file(target);
    Status status = file.open();
    if (status) {
        QCOMPARE(file.device().write(bytes), bytes.size());
        status = file.commit();
    }
    QByteArray received(bytes.size() + 10, '\0');
#ifndef Q_OS_WIN
    if (reader >= 0) {
        // The read comes after the commit on the same thread, so the 3000 bytes have to fit into
        // the pipe's own buffer; Linux gives a pipe 64 KiB by default. A failed read returns -1,
        // which the max below turns into an empty result.
        const ssize_t got = ::read(reader, received.data(), size_t(received.size()));
        ::close(reader);
        received.truncate(qsizetype(std::max<ssize_t>(got, 0)));
    }
#endif
    QFileInfo info(target);
    if (kind == QLatin1String("unread fifo") || kind == QLatin1String("folder")) {
        QVERIFY(!status.ok());
        QVERIFY2(status.error().contains(target), qPrintable(status.error()));
        QVERIFY(kind == QLatin1String("folder") ? info.isDir() : QFileInfo(target).size() == 0);
    } else {
        QVERIFY2(status.ok(), qPrintable(status.error()));
    }
    if (kind == QLatin1String("mode")) {
        QCOMPARE(test::readFileOrFail(target), bytes);
        // On Unix Qt also reports the current user's rights as ReadUser and WriteUser; they are
        // masked off to leave the owner and group bits set above.
        QCOMPARE(info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    } else if (kind == QLatin1String("link")) {
        QVERIFY(info.isSymLink());
        QCOMPARE(test::readFileOrFail(real), bytes);
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(!info.isSymLink());
        QCOMPARE(test::readFileOrFail(target), bytes);
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(received, bytes);
    }
#ifndef Q_OS_WIN
    if (kind.endsWith(QLatin1String("fifo"))) {
        struct stat after {};
        QVERIFY(::lstat(QFile::encodeName(target).constData(), &after) == 0 && S_ISFIFO(after.st_mode));
    }
#endif
    QCOMPARE(filesIn(dir.path()).filter(QStringLiteral(".tmp")), QStringList());
}

// Where the process may start no more threads, the files are still written,
// on the calling thread, rather than the program ending on an exception.
void TestParallelWrite::noThreadToSpareWritesOnTheCallingThread()
{
#if defined(__GLIBC__)
    QTemporaryDir dir;
    const QByteArray pix = assortedPix(6);
    const QByteArray table = greyTable();
    // The ban on new threads is set in a forked child, so the test program itself stays free of
    // it. The input is made before the fork, which gives both processes the same frames to work
    // from.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The child answers by exit code: 0 as wanted, 1 for a wrong report, 2 for an exception,
        // 77 when threads cannot be forbidden. _exit runs no destructors, so the temporary folder
        // is still there for the parent to read.
        if (!test::forbidNewThreads())
            ::_exit(77);
        // The copy has none of the test's other threads: it must not go back to QTest.
        int told = 0;
        try {
            const Result<ParallelWriteReport> report =
                writeFilesInParallel(bmpJobs(pix, table, dir.path()), {4, [&told](int, int) { return ++told > 0; }});
            ::_exit(report && report->written == 7 && !report->cancelled && told > 0 ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), "the export ended on a signal");
    if (WEXITSTATUS(status) == 77)
        QSKIP("this system starts a thread whatever stack it is asked for");
    QVERIFY2(WEXITSTATUS(status) != 2, "the export ended on an exception");
    QCOMPARE(WEXITSTATUS(status), 0);
    const FrameIndex index = indexFrames(pix);
    for (int k = 0; k < index.frames.size(); ++k)
        QCOMPARE(test::readFileOrFail(dir.filePath(nameOf(k))), encodeBmp(readFramePixels(pix, index.frames[k]), table));
#else
    QSKIP("the default stack of new threads is set through glibc");
#endif
}

QTEST_GUILESS_MAIN(TestParallelWrite)
#include "tst_parallelwrite.moc"
