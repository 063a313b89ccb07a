#include "core/pix/FileIo.h"
#include "support/SymbolicLinks.h"
#include "core/pix/SystemFiles.h"
#include "support/Fixtures.h"
#include "support/MappedResidency.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace quill;

class TestFileIo : public QObject {
    Q_OBJECT

private slots:
    void refusesFilesAboveTheLimit();
    void atomicWriteReplacesAndLeavesNothingBehind_data();
    void atomicWriteReplacesAndLeavesNothingBehind();
    void atomicWriteIntoAMissingFolderFails();
    void newFileNeverTakesATakenName_data();
    void newFileNeverTakesATakenName();
    void fileBytesShowTheFile_data();
    void fileBytesShowTheFile();
    void readersTakeOnlyRegularFiles_data();
    void readersTakeOnlyRegularFiles();
    void theLimitCountsTheBytesRead();
    void aFileThatShrankKeepsNoRoomForItsOldSize();
    void aLargeFileIsReadAsItIsWhenRead_data();
    void aLargeFileIsReadAsItIsWhenRead();
    void replacedFileKeepsItsMode();
    void roomIsReservedWithoutGrowingTheFile();
    void aMappingIsHandedBackAsItIsWritten();
    void aWriteFromAMappingCutShortFails();
    void failuresSayWhatKindTheyAre_data();
    void failuresSayWhatKindTheyAre();
};

Q_DECLARE_METATYPE(quill::ErrorKind)

void TestFileIo::refusesFilesAboveTheLimit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.pix"));
    test::writeFileOrFail(path, QByteArray(101, 'x'));
    // The limit is inclusive: 101 bytes pass a limit of 101 and fail one of 100.
    QVERIFY(readWholeFile(path, 101).ok());
    const Result<QByteArray> refused = readWholeFile(path, 100);
    QVERIFY(!refused.ok());
    QVERIFY2(refused.error().contains(QLatin1String("101 bytes")), qPrintable(refused.error()));
    // The same limit before a file is mapped: a mapping allocates nothing, but
    // whatever reads the mapped bytes whole would.
    QVERIFY(FileBytes::open(path, 101).ok());
    const Result<FileBytes> refusedMapping = FileBytes::open(path, 100);
    QVERIFY(!refusedMapping.ok());
    // Both readers must word the refusal alike, so a caller can switch between them without its
    // messages changing.
    QCOMPARE(refusedMapping.error(), refused.error());
}

void TestFileIo::atomicWriteReplacesAndLeavesNothingBehind_data()
{
    QTest::addColumn<int>("durability");
    QTest::newRow("synced") << int(Durability::Synced);
    QTest::newRow("unsynced") << int(Durability::Unsynced);
}

void TestFileIo::atomicWriteReplacesAndLeavesNothingBehind()
{
    QFETCH(int, durability);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bmp"));
    test::writeFileOrFail(path, QByteArray(5000, 'o'));
    // The three new bytes are far fewer than the 5000 old ones, so any remainder of the old
    // content would show in the comparison that follows.
    QVERIFY(writeFileAtomically(path, "new", Durability(durability)).ok());
    QCOMPARE(test::readFileOrFail(path), QByteArray("new"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.bmp"});
}

void TestFileIo::atomicWriteIntoAMissingFolderFails()
{
    QTemporaryDir dir;
    for (Durability durability : {Durability::Synced, Durability::Unsynced}) {
        const Status written = writeFileAtomically(dir.filePath(QStringLiteral("no/such/out.bmp")), "x", durability);
        QVERIFY(!written.ok());
        QVERIFY(!written.error().isEmpty());
    }
}

void TestFileIo::newFileNeverTakesATakenName_data()
{
    QTest::addColumn<QString>("taken"); // what is under the name when the new file is placed
    QTest::newRow("nothing: the file is written") << "";
    QTest::newRow("another program's file") << "file";
    QTest::newRow("a link to nowhere") << "link";
    QTest::newRow("a folder") << "folder";
}

// The name is free when a command checks it and taken by the time the file
// is placed: what took it stays as it was, and nothing else is left behind.
void TestFileIo::newFileNeverTakesATakenName()
{
    QFETCH(QString, taken);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NEW.PIX"));
    if (taken == QLatin1String("file"))
        test::writeFileOrFail(path, "theirs");
    else if (taken == QLatin1String("link")) {
        QUILLMARK_NEEDS_SYMBOLIC_LINKS();
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), path));
    }
    else if (taken == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("NEW.PIX")));
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const Status written = writeNewFileAtomically(path, "ours");
    if (taken.isEmpty()) {
        QVERIFY2(written.ok(), qPrintable(written.error()));
        QCOMPARE(test::readFileOrFail(path), QByteArray("ours"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"NEW.PIX"});
        return;
    }
    QVERIFY(!written.ok());
    QVERIFY2(written.error().contains(QLatin1String("exists already")), qPrintable(written.error()));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before);
    if (taken == QLatin1String("file"))
        QCOMPARE(test::readFileOrFail(path), QByteArray("theirs"));
    if (taken == QLatin1String("link"))
        QVERIFY(QFileInfo(path).isSymLink() && !QFileInfo::exists(path));
}

void TestFileIo::fileBytesShowTheFile_data()
{
    QTest::addColumn<QByteArray>("content");
    // The explicit length keeps the bytes after the embedded zero; a plain conversion would stop
    // after the first 9. The count of 22 also takes in the literal's closing zero.
    QTest::newRow("a file") << QByteArray("PIX bytes\0with a zero", 22);
    // An empty file needs its own row because the system refuses a mapping of length 0, yet
    // opening it has to succeed with an empty view.
    QTest::newRow("an empty file") << QByteArray();
}

void TestFileIo::fileBytesShowTheFile()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.pix"));
    test::writeFileOrFail(path, content);
    const Result<FileBytes> file = FileBytes::open(path);
    QVERIFY(file.ok());
    QCOMPARE(file->view().toByteArray(), content);
    QCOMPARE(file->bytes(), content);
    QVERIFY(!FileBytes::open(dir.filePath(QStringLiteral("missing.pix"))).ok());
}

void TestFileIo::readersTakeOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("path"); // "fifo": a FIFO without a writer, made by the test
    QTest::addColumn<QString>("expected");
#ifdef Q_OS_WIN
    QTest::newRow("a device name") << "NUL" << "a device, not a regular file";
    QTest::newRow("a device name with an extension, in a folder") << "C:/data/com1.pix" << "a device, not a regular file";
    QTest::newRow("a folder") << "C:/" << "a folder";
    QTest::newRow("a missing file") << "C:/no/such/file.pix" << "Cannot open";
#else
    QTest::newRow("a device that never ends") << "/dev/zero" << "a device, not a regular file";
    QTest::newRow("a FIFO without a writer") << "fifo" << "a pipe (FIFO), not a regular file";
    QTest::newRow("a folder") << "/" << "a folder";
    QTest::newRow("a missing file") << "/no/such/file.pix" << "No such file or directory";
#endif
}

// Each is refused at once: no read until memory runs out, no wait for a writer.
void TestFileIo::readersTakeOnlyRegularFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QTemporaryDir dir;
#ifndef Q_OS_WIN
    if (path == QLatin1String("fifo")) {
        path = dir.filePath(QStringLiteral("pipe.pix"));
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
    }
#endif
    const Result<QByteArray> whole = readWholeFile(path);
    QVERIFY(!whole.ok());
    QVERIFY2(whole.error().contains(expected), qPrintable(whole.error()));
    const Result<FileBytes> mapped = FileBytes::open(path);
    QVERIFY(!mapped.ok());
    QVERIFY2(mapped.error().contains(expected), qPrintable(mapped.error()));
}

// A file whose size says nothing of its content (as /proc's files, which
// tell 0) or that grows while it is read is held to the limit all the same.
void TestFileIo::theLimitCountsTheBytesRead()
{
    const QString status = QStringLiteral("/proc/self/status");
    if (!QFile::exists(status))
        QSKIP("no /proc on this system");
    // With the default limit the file must read well even though its told size is 0: that size may
    // not be taken for an empty file.
    QVERIFY(readWholeFile(status).ok());
    // The told size of 0 passes a limit of 16, so only counting during the read can refuse this.
    // That is why the message speaks of growth and not of a size, as it does for an ordinary file
    // above the limit.
    const Result<QByteArray> limited = readWholeFile(status, 16);
    QVERIFY(!limited.ok());
    QVERIFY2(limited.error().contains(QLatin1String("grew past 16 bytes")), qPrintable(limited.error()));
}

// Cut short between the size told at opening and the read: the bytes read
// must not keep the room made ready (its pages made resident) for the size
// the file had.
void TestFileIo::aFileThatShrankKeepsNoRoomForItsOldSize()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.pix"));
    test::writeFileOrFail(path, "x");
    Result<FileHandle> file = openRegularForReading(path, nullptr);
    QVERIFY(file.ok());
    // Passing a told size of 64 MiB for a file of one byte stands for the shrinking, so the test
    // needs no second process and no timing.
    constexpr qint64 kTold = 64 * 1024 * 1024;
    const Result<QByteArray> bytes = readAtMost(file.value(), path, kTold, kMaxWholeFileBytes);
    QVERIFY(bytes.ok());
    QCOMPARE(bytes.value(), QByteArray("x"));
    // The capacity is what matters here, since the size is 1 either way. A quarter, 16 MiB, leaves
    // the allocator ample slack but still catches a buffer kept at the told size.
    QVERIFY2(bytes.value().capacity() < kTold / 4, qPrintable(QStringLiteral("room kept for %1 bytes").arg(bytes.value().capacity())));
}

// A large file is read in pieces at once; what it holds when read comes
// back whole and in order, though it grew or was cut short since it was
// opened (and its size told).
void TestFileIo::aLargeFileIsReadAsItIsWhenRead_data()
{
    constexpr int kMiB = 1024 * 1024;
    QTest::addColumn<int>("atOpening");
    QTest::addColumn<int>("whenRead");
    QTest::newRow("unchanged") << 6 * kMiB + 5 << 6 * kMiB + 5;
    QTest::newRow("grown since it was opened") << 5 * kMiB << 6 * kMiB + 3;
    QTest::newRow("cut short since it was opened") << 6 * kMiB << 5 * kMiB + 3;
}

void TestFileIo::aLargeFileIsReadAsItIsWhenRead()
{
    QFETCH(int, atOpening);
    QFETCH(int, whenRead);
    QByteArray content(std::max(atOpening, whenRead), Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + i / 4096); // a byte out of place shows
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.pix"));
    test::writeFileOrFail(path, content.left(atOpening));
    qint64 told = 0;
    Result<FileHandle> file = openRegularForReading(path, &told);
    QVERIFY(file.ok());
    QCOMPARE(told, qint64(atOpening));
    QFile changed(path);
    QVERIFY(changed.open(QIODevice::ReadWrite));
    QVERIFY(changed.resize(whenRead));
    QVERIFY(changed.seek(0));
    QCOMPARE(changed.write(content.left(whenRead)), qint64(whenRead));
    changed.close();
    const Result<QByteArray> bytes = readAtMost(file.value(), path, told, kMaxWholeFileBytes);
    QVERIFY(bytes.ok());
    QCOMPARE(bytes.value().size(), qsizetype(whenRead));
    QVERIFY(bytes.value() == content.left(whenRead));
}

void TestFileIo::replacedFileKeepsItsMode()
{
#ifdef Q_OS_WIN
    QSKIP("Windows files have no permission bits to keep");
#else
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bmp"));
    test::writeFileOrFail(path, "old");
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(::chmod(name.constData(), 0640) == 0);
    for (Durability durability : {Durability::Synced, Durability::Unsynced}) {
        QVERIFY(writeFileAtomically(path, "new", durability).ok());
        struct stat info {};
        QVERIFY(::stat(name.constData(), &info) == 0);
        QCOMPARE(int(info.st_mode & 07777), 0640);
        QCOMPARE(test::readFileOrFail(path), QByteArray("new"));
    }
#endif
}

void TestFileIo::failuresSayWhatKindTheyAre_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<ErrorKind>("kind");
    QTest::addColumn<int>("systemCode");
    QTest::newRow("reading a file that is not there") << "read missing" << ErrorKind::System << ENOENT;
    QTest::newRow("writing into a folder that is not there") << "write missing folder" << ErrorKind::System << ENOENT;
    QTest::newRow("reading a folder as a file") << "read folder" << ErrorKind::Refused << 0;
    QTest::newRow("reading a file above the limit") << "read big" << ErrorKind::Refused << 0;
}

// The system's refusals keep their errno, so a caller can tell "not there"
// from "not allowed"; the program's own refusals carry none.
void TestFileIo::failuresSayWhatKindTheyAre()
{
    QFETCH(QString, step);
    QFETCH(ErrorKind, kind);
    QFETCH(int, systemCode);
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.pix"));
    test::writeFileOrFail(big, QByteArray(101, 'x'));
    Error failure;
    if (step == QLatin1String("read missing"))
        failure = readWholeFile(dir.filePath(QStringLiteral("gone.pix"))).failure();
    else if (step == QLatin1String("write missing folder"))
        failure = writeFileAtomically(dir.filePath(QStringLiteral("no/such/out.bmp")), "x", Durability::Synced).failure();
    else if (step == QLatin1String("read folder"))
        failure = readWholeFile(dir.path()).failure();
    else
        failure = readWholeFile(big, 100).failure();
    QVERIFY2(!failure.message.isEmpty(), qPrintable(step));
    QCOMPARE(failure.kind, kind);
    QCOMPARE(failure.systemCode, systemCode);
}

// A large write first sets its room aside; the file must still end at its
// last byte written, and a write after the reservation land where it would
// have without one.
void TestFileIo::roomIsReservedWithoutGrowingTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("room.pix"));
    test::writeFileOrFail(path, "lead-in");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
    const int fd = file.handle();
    reserveRoom(fd, 4 * kReserveAtLeast);
    QCOMPARE(QFileInfo(path).size(), qint64(7)); // set aside, not written
    const QByteArray large(qsizetype(2 * kReserveAtLeast), 'p');
    QVERIFY(writeAllPieces(fd, path, {QByteArrayView(large), QByteArrayView("end")}).ok());
    file.close();
    QCOMPARE(test::readFileOrFail(path), QByteArray("lead-in") + large + "end");
}

// The pieces of a mapping go out whole and in order, yet never much of it is
// in memory at once (a quarter of the file at the most: how much a read maps
// in at a time is the system's), and next to none is kept; memory of the
// program's own, given to the same hand-back, keeps its bytes.
void TestFileIo::aMappingIsHandedBackAsItIsWritten()
{
    QByteArray content(32 * 1024 * 1024 + 123, Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 13 + i / 4096);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.pix"));
    test::writeFileOrFail(source, content);
    const Result<FileBytes> file = FileBytes::open(source);
    QVERIFY(file.ok());
    const QByteArray own(qsizetype(kWriteStretch + 7), 'o');
    if (!file->mapped() || !test::residentKiBAround(file->view().data()) || !test::restartPeakCount())
        QSKIP("no shared mappings whose pages can be counted here");
    const QByteArrayView mapped = file->view();
    const QString target = dir.filePath(QStringLiteral("target.pix"));
    QFile out(target);
    QVERIFY(out.open(QIODevice::WriteOnly));
    const qint64 before = *test::statusKiB("VmRSS:");
    const Status written = writeAllPieces(out.handle(), target, {mapped.first(4097), QByteArrayView(own), mapped.sliced(4097)},
                                          [&](QByteArrayView piece) { file->handBack(piece); });
    const qint64 peak = *test::statusKiB("VmHWM:") - before;
    out.close();
    QVERIFY2(written.ok(), qPrintable(written.ok() ? QString() : written.error()));
    QVERIFY(own == QByteArray(own.size(), 'o'));
    QVERIFY2(peak <= mapped.size() / 4 / 1024, qPrintable(QStringLiteral("%1 KiB more held at the most").arg(peak)));
    // A read of one page may map in those around it (64 KiB): no more is kept.
    const qint64 kept = *test::residentKiBAround(mapped.data());
    QVERIFY2(kept <= 64, qPrintable(QStringLiteral("%1 KiB of the mapping kept").arg(kept)));
    QVERIFY(test::readFileOrFail(target) == content.first(4097) + own + content.sliced(4097));
    QVERIFY(mapped == QByteArrayView(content)); // the pages come back from the file
}

// What a writer sends straight from a mapping of another's file: when the
// file is cut short meanwhile, the pages past its end are gone, and the
// write says so instead of the program being stopped by the system.
void TestFileIo::aWriteFromAMappingCutShortFails()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("picture.bmp"));
    test::writeFileOrFail(source, QByteArray(1024 * 1024, 'p'));
    const Result<FileBytes> file = FileBytes::open(source);
    QVERIFY(file.ok());
    if (!file->mapped())
        QSKIP("the system does not map files here");
    QVERIFY(QFile::resize(source, 4096));
    const QString target = dir.filePath(QStringLiteral("out.pix"));
    QFile out(target);
    QVERIFY(out.open(QIODevice::WriteOnly));
    const Status written = writeAllPieces(out.handle(), target, {file->view().first(4096), file->view().sliced(512 * 1024)});
    QVERIFY(!written.ok());
    QVERIFY2(written.error().contains(target), qPrintable(written.error()));
}

QTEST_GUILESS_MAIN(TestFileIo)
#include "tst_fileio.moc"
