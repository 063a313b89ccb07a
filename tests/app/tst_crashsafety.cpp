#include "CliCopy.h"
#include "FaultHooks.h"

#include "core/pix/BmpWriter.h"
#include "core/pix/FileTrust.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>


using namespace quill;
using quill::test::patternFrame;
using quill::test::readFileOrFail;
using quill::test::filesIn;
using quill::test::writeFileOrFail;
using quill::test::writeGameFolder;

namespace {

// More than any rewrite needs: the loops stop at the first run that finishes.
constexpr int kMaxKillPoints = 64;

int runProgram(const QString& program, const QStringList& args, int crashAfter = 0);

int runCli(const QStringList& args, int crashAfter = 0)
{
    return runProgram(test::hermeticCli(), args, crashAfter);
}

int runProgram(const QString& program, const QStringList& args, int crashAfter)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUILLMARK_CRASH_AFTER"));
    if (crashAfter > 0)
        environment.insert(QStringLiteral("QUILLMARK_CRASH_AFTER"), QString::number(crashAfter));
    process.setProcessEnvironment(environment);
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

// 0 for no such file.
quint64 inodeOf(const QString& path)
{
    const std::optional<quill::FileFacts> facts = quill::factsAt(path);
    return facts ? facts->inode : 0;
}

QStringList leftovers(const QString& folder)
{
    QStringList names = filesIn(folder);
    names.removeAll(QStringLiteral("ROADS.PIX"));
    names.removeAll(QStringLiteral("ROADS.BAK"));
    names.removeAll(QStringLiteral("new.bmp"));
    return names;
}

} // namespace

// The program is stopped dead in the middle of each file operation of a
// rewrite in turn, as by a power cut; whatever the moment, the PIX file is
// whole (old or new), the backup is absent or the original, and the next run
// finishes the job and leaves nothing behind.
class TestCrashSafety : public QObject {
    Q_OBJECT

private slots:
    void init();
    void importSurvivesAKillAtEveryStep_data();
    void importSurvivesAKillAtEveryStep();
    void aBackupLeftOneWithTheFileIsPartedByAList();
    void restoreSurvivesAKillAtEveryStep();
    void configurationSurvivesAKillAtEveryStep();
    void fullDiskLeavesTheFileWhole();
    void hooksStayOutOfTheInstalledPrograms_data();
    void hooksStayOutOfTheInstalledPrograms();

private:
    QTemporaryDir m_dir;
    QString m_pix;
    QString m_bak;
    QString m_bmp;
    QByteArray m_original;
    QByteArray m_changed;
};

void TestCrashSafety::init()
{
    m_pix = m_dir.filePath(QStringLiteral("ROADS.PIX"));
    m_bak = m_dir.filePath(QStringLiteral("ROADS.BAK"));
    m_bmp = m_dir.filePath(QStringLiteral("new.bmp"));
    for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(m_dir.filePath(name));
    const QList<PixFrame> frames = {patternFrame("ROAD.PIX", 64, 32), patternFrame("ODD.PIX", 13, 7, 1)};
    m_original = encodePix(frames);
    QList<PixFrame> changed = frames;
    changed[1].image = test::patternImage(13, 7, 5);
    m_changed = encodePix(changed);
    writeFileOrFail(m_pix, m_original);
    writeFileOrFail(m_bmp, encodeBmp(changed[1].image, Palette::fromPaletteFile({}, PaletteKind::Default).colourTable()));
}

void TestCrashSafety::importSurvivesAKillAtEveryStep_data()
{
    QTest::addColumn<bool>("backupExists");
    QTest::newRow("first change: the backup is made") << false;
    QTest::newRow("later change: the backup is kept") << true;
}

void TestCrashSafety::importSurvivesAKillAtEveryStep()
{
    QFETCH(bool, backupExists);
    const QStringList import{QStringLiteral("import"), m_pix, QStringLiteral("#1"), m_bmp};
    int killPoints = 0;
    for (int k = 1; k <= kMaxKillPoints; ++k) {
        init();
        if (backupExists)
            writeFileOrFail(m_bak, m_original);
        const int status = runCli(import, k);
        if (status == 0)
            break;
        QCOMPARE(status, test::kCrashExitCode);
        ++killPoints;
        const QByteArray pix = readFileOrFail(m_pix);
        QVERIFY2(pix == m_original || pix == m_changed, qPrintable(QStringLiteral("kill point %1").arg(k)));
        if (QFile::exists(m_bak))
            QCOMPARE(readFileOrFail(m_bak), m_original);
        QVERIFY(backupExists ? QFile::exists(m_bak) : true);

        QCOMPARE(runCli(import), 0); // the next run completes the change
        QCOMPARE(readFileOrFail(m_pix), m_changed);
        QCOMPARE(readFileOrFail(m_bak), m_original);
        QCOMPARE(leftovers(m_dir.path()), QStringList());
    }
    QVERIFY2(killPoints >= 5, qPrintable(QString::number(killPoints)));
    qInfo("import: %d kill points", killPoints);
}

// A kill between the backup's link and the rename leaves the texture and its
// backup one file; a command that only reads, run next, gives the texture a
// file of its own, so writing it in place can no longer change the backup.
void TestCrashSafety::aBackupLeftOneWithTheFileIsPartedByAList()
{
    const QStringList import{QStringLiteral("import"), m_pix, QStringLiteral("#1"), m_bmp};
    int leftAsOne = 0;
    for (int k = 1; k <= kMaxKillPoints; ++k) {
        init();
        const int status = runCli(import, k);
        if (status == 0)
            break;
        QCOMPARE(status, test::kCrashExitCode);
        const quint64 kept = inodeOf(m_bak);
        if (kept == 0 || inodeOf(m_pix) != kept)
            continue;
        ++leftAsOne;
        QCOMPARE(runCli({QStringLiteral("list"), m_pix}), 0);
        QCOMPARE(inodeOf(m_bak), kept);
        QVERIFY2(inodeOf(m_pix) != kept, qPrintable(QStringLiteral("kill point %1").arg(k)));
        QCOMPARE(readFileOrFail(m_pix), m_original);
        QCOMPARE(readFileOrFail(m_bak), m_original);
        QCOMPARE(leftovers(m_dir.path()), QStringList());
    }
    QVERIFY2(leftAsOne >= 1, "no kill point left the texture and its backup one file");
}

void TestCrashSafety::restoreSurvivesAKillAtEveryStep()
{
    const QStringList restore{QStringLiteral("restore"), m_pix};
    int killPoints = 0;
    for (int k = 1; k <= kMaxKillPoints; ++k) {
        init();
        writeFileOrFail(m_pix, m_changed);
        writeFileOrFail(m_bak, m_original);
        const int status = runCli(restore, k);
        if (status == 0)
            break;
        QCOMPARE(status, test::kCrashExitCode);
        ++killPoints;
        const QByteArray pix = readFileOrFail(m_pix);
        QVERIFY(pix == m_original || pix == m_changed);
        if (!QFile::exists(m_bak))
            QCOMPARE(pix, m_original); // the backup goes only once it is back in place
        else
            QCOMPARE(readFileOrFail(m_bak), m_original);

        const bool backupLeft = QFile::exists(m_bak);
        QCOMPARE(runCli(restore), backupLeft ? 0 : 1); // nothing left to restore once the backup is gone
        QCOMPARE(readFileOrFail(m_pix), m_original);
        QVERIFY(!QFile::exists(m_bak));
        QCOMPARE(leftovers(m_dir.path()), QStringList());
    }
    QVERIFY(killPoints >= 3);
    qInfo("restore: %d kill points", killPoints);
}

// The command line keeps its configuration beside itself, so a copy of it in
// a folder of the test's own writes the file there.
void TestCrashSafety::configurationSurvivesAKillAtEveryStep()
{
    QTemporaryDir programDir;
    const QString program = test::copyCliInto(programDir.path());
    QVERIFY(QFileInfo(program).isExecutable());
    const QString config = QFileInfo(program).dir().filePath(QStringLiteral("QUILLMRK.CFG"));
    writeGameFolder(m_dir.filePath(QStringLiteral("old")));
    writeGameFolder(m_dir.filePath(QStringLiteral("new")));
    QCOMPARE(runProgram(program, {QStringLiteral("set-game"), m_dir.filePath(QStringLiteral("old"))}), 0);
    const QByteArray before = readFileOrFail(config);
    QCOMPARE(runProgram(program, {QStringLiteral("set-game"), m_dir.filePath(QStringLiteral("new"))}), 0);
    const QByteArray after = readFileOrFail(config);
    QVERIFY(before != after);

    int killPoints = 0;
    for (int k = 1; k <= kMaxKillPoints; ++k) {
        writeFileOrFail(config, before);
        const int status = runProgram(program, {QStringLiteral("set-game"), m_dir.filePath(QStringLiteral("new"))}, k);
        if (status == 0)
            break;
        QCOMPARE(status, test::kCrashExitCode);
        ++killPoints;
        const QByteArray now = readFileOrFail(config);
        QVERIFY(now == before || now == after);
    }
    QVERIFY(killPoints >= 2);
    qInfo("configuration: %d kill points", killPoints);
}

// A file system too small for the new file: the import fails, says so, and
// the PIX file and its folder are as they were.
void TestCrashSafety::fullDiskLeavesTheFileWhole()
{
#if defined(Q_OS_LINUX)
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    QTemporaryDir mountPoint;
    const QString size = QStringLiteral("size=%1").arg(m_original.size() * 2 + 8192);
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), size,
                                                    QStringLiteral("tmpfs"), mountPoint.path()}) != 0)
        QSKIP("this machine does not let the test mount a tmpfs");
    const QString pix = mountPoint.filePath(QStringLiteral("ROADS.PIX"));
    writeFileOrFail(pix, m_original);
    // Fill what is left but a few bytes, so the new file cannot fit (the backup, a link, takes no room).
    QFile filler(mountPoint.filePath(QStringLiteral("filler")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    while (filler.write(QByteArray(512, 'f')) == 512 && filler.flush()) {
    }
    filler.close();
    const int status = runCli({QStringLiteral("import"), pix, QStringLiteral("#1"), m_bmp});
    const QByteArray after = readFileOrFail(pix);
    const QStringList names = QDir(mountPoint.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    QProcess::execute(QStringLiteral("umount"), {mountPoint.path()});
    QCOMPARE(status, 1);
    QCOMPARE(after, m_original);
    QCOMPARE(names, (QStringList{"filler", "ROADS.PIX"}));
#else
    QSKIP("the full-disk test mounts a tmpfs, which only Linux has");
#endif
}

void TestCrashSafety::hooksStayOutOfTheInstalledPrograms_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("hook");
    QTest::addColumn<bool>("built");
    QTest::newRow("this test's build of the command line has it") << QUILLMARK_CLI_PATH << QByteArray("QUILLMARK_CRASH_AFTER") << true;
    QTest::newRow("the command line") << QUILLMARK_INSTALLED_CLI << QByteArray("QUILLMARK_CRASH_AFTER") << false;
    QTest::newRow("the windowed program") << QUILLMARK_INSTALLED_WINDOW << QByteArray("QUILLMARK_QUIT_AFTER_FIRST_PAINT") << false;
}

// A user who happens to set the variable must not be able to stop a rewrite
// halfway, nor end the window after its first paint.
void TestCrashSafety::hooksStayOutOfTheInstalledPrograms()
{
    QFETCH(QString, program);
    QFETCH(QByteArray, hook);
    QFETCH(bool, built);
    const QByteArray binary = readFileOrFail(program);
    QVERIFY(!binary.isEmpty());
    QCOMPARE(binary.contains(hook), built);
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
