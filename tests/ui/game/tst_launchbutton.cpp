#include "MainWindowFixture.h"
#include "ModalScript.h"

#include "support/Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

// One start of a stand-in runner: what it was called as, its arguments and
// the directory it ran in.
struct Started {
    QString runner;
    QStringList arguments;
    QString workingDir;
};

// Writes stand-ins for wine and dosbox: each appends its name, its arguments
// (one per line) and its working directory to `record`, then "end".
void writeStandIn(const QString& binDir, const QString& name, const QString& record)
{
    // arg() fills %1 and %2 in one pass and leaves the shell's %s alone. The braces put the whole
    // entry under one appending redirection, so a second start adds to the record and does not
    // replace it. "$@" in quotes keeps an argument with spaces on one line; pwd -P gives the
    // folder with links resolved, as launch() expects it.
    const QString script = QStringLiteral(
                               "#!/bin/sh\n"
                               "{\n"
                               "  printf 'runner=%1\\n'\n"
                               "  for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n"
                               "  printf 'pwd=%s\\n' \"$(pwd -P)\"\n"
                               "  printf 'end\\n'\n"
                               "} >> '%2'\n")
                               .arg(name, record);
    const QString path = QDir(binDir).filePath(name);
    writeFileOrFail(path, script.toUtf8());
    // Without the execute bit a PATH search would pass the script over.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A missing file means that nothing has started yet and gives an empty list. An entry is added at
// its end line, so one still being written is not returned half filled: runner=wine and
// arg=CARM95.EXE yield nothing until end follows.
QList<Started> readRecord(const QString& record)
{
    QList<Started> starts;
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return starts;
    Started current;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("runner=")))
            current = Started{line.mid(7), {}, {}};
        else if (line.startsWith(QLatin1String("arg=")))
            current.arguments << line.mid(4);
        else if (line.startsWith(QLatin1String("pwd=")))
            current.workingDir = line.mid(4);
        else if (line == QLatin1String("end"))
            starts << current;
    }
    return starts;
}

const QString kWindowsQuestion = QStringLiteral("question: This will launch Carmageddon 95, are you sure that you want to continue?");
const QString kDosQuestion =
    QStringLiteral("question: This will launch Carmageddon in MS-DOS Prompt, are you sure that you want to continue?");
const QString kWindowsFailure = QStringLiteral(
    "message: Carmageddon EXE not found.  If you are use the DOS version, please alter the setting on the options screen.");
const QString kDosFailure = QStringLiteral(
    "message: Carmageddon EXE not found.  Try changing your Carmageddon path, this setting can be changed from the options screen.");

} // namespace

// The launch button against recording stand-ins: on Linux for wine and
// dosbox on a PATH of the test's own, on Windows for the game's programs
// themselves (the stand-in program copied in as CARM95.EXE, CARMA.EXE...).
class TestLaunchButton : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void launch_data();
    void launch();
    void launchingTwiceStartsTwoGames();

private:
    void putInGame(const QString& file) const;
    QStringList clickLaunch(QList<Step> answers);
    QList<Started> waitForStarts(int count) const;
    bool appDirIsCurrent() const;

    QByteArray m_path;
    QTemporaryDir m_bin;
    QString m_record;
    std::unique_ptr<MainWindowFixture> m_f;
};

void TestLaunchButton::initTestCase()
{
    m_path = qgetenv("PATH");
    m_record = m_bin.filePath(QStringLiteral("record.txt"));
    // The shell scripts have the record's path written into them; this variable offers the same
    // path to started programs through their environment.
    qputenv("QUILLMARK_STANDIN_RECORD", QFile::encodeName(m_record));
    QVERIFY(QDir(m_bin.path()).mkdir(QStringLiteral("runners")));
    QVERIFY(QDir(m_bin.path()).mkdir(QStringLiteral("no-wine")));
    QVERIFY(QDir(m_bin.path()).mkdir(QStringLiteral("no-dosbox")));
    for (const char* name : {"wine", "dosbox"})
        writeStandIn(m_bin.filePath(QStringLiteral("runners")), QLatin1String(name), m_record);
    // Each of these two folders holds just the other runner, so the search for one fails while the
    // other could still be found.
    writeStandIn(m_bin.filePath(QStringLiteral("no-wine")), QStringLiteral("dosbox"), m_record);
    writeStandIn(m_bin.filePath(QStringLiteral("no-dosbox")), QStringLiteral("wine"), m_record);
}

void TestLaunchButton::cleanupTestCase()
{
    qputenv("PATH", m_path);
}

// Runs before each data row as well, so entries of an earlier row are gone. PATH is replaced, not
// extended, so a wine or dosbox installed on the machine is not picked up; the scripts can do
// without the usual folders, as they name /bin/sh in full.
void TestLaunchButton::init()
{
    QFile::remove(m_record);
#ifndef Q_OS_WIN
    // On Windows the PATH stays: it is where the stand-in finds Qt's DLLs.
    qputenv("PATH", QFile::encodeName(m_bin.filePath(QStringLiteral("runners"))));
#endif
    m_f = std::make_unique<MainWindowFixture>();
    m_f->open();
    // The fixture's game has CARMA.EXE; each case puts in what it needs.
    QVERIFY(QFile::remove(m_f->gameDir() + QStringLiteral("CARMA.EXE")));
}

// On Windows a program of the game is the recording stand-in, and a batch
// file passes its words on to the stand-in as CARMBAT.EXE; every other file,
// and every file on Linux, is a placeholder.
void TestLaunchButton::putInGame(const QString& file) const
{
    const QString path = m_f->gameDir() + file;
#ifdef Q_OS_WIN
    if (file.endsWith(QLatin1String(".EXE"), Qt::CaseInsensitive)) {
        // QFile::copy() refuses to overwrite, so a file already there has to go first. A failed
        // QVERIFY leaves just this helper; the calling test runs on, marked as failed.
        QFile::remove(path);
        QVERIFY(QFile::copy(QStringLiteral(QUILLMARK_STANDIN_PATH), path));
        return;
    }
    if (file.endsWith(QLatin1String(".BAT"), Qt::CaseInsensitive)) {
        putInGame(QStringLiteral("CARMBAT.EXE"));
        writeFileOrFail(path, "@CARMBAT.EXE %*\r\n");
        return;
    }
#endif
    writeFileOrFail(path, "MZ");
}

// The script must exist before the click, since the click returns only after the windows it opened
// are closed. Unused steps are added to the transcript, so that a comparison with the expected
// list fails on them.
QStringList TestLaunchButton::clickLaunch(QList<Step> answers)
{
    ModalScript script(std::move(answers));
    QTest::mouseClick(m_f->child<QPushButton>("LaunchButton"), Qt::LeftButton);
    if (!script.allStepsTaken())
        script.transcript << QStringLiteral("steps left over");
    return script.transcript;
}

// Polls every 20 ms for about 10 s and returns as soon as count entries are complete; after that
// time it returns what there is and leaves the size check to the caller. qWait() keeps the event
// loop running meanwhile.
QList<Started> TestLaunchButton::waitForStarts(int count) const
{
    QList<Started> starts;
    for (int waited = 0; waited < 10000 && (starts = readRecord(m_record)).size() < count; waited += 20)
        QTest::qWait(20);
    return starts;
}

bool TestLaunchButton::appDirIsCurrent() const
{
    return QFileInfo(QDir::currentPath()).canonicalFilePath() == QFileInfo(m_f->appDir()).canonicalFilePath();
}

void TestLaunchButton::launch_data()
{
    QTest::addColumn<QStringList>("files");  // in the game directory
    QTest::addColumn<int>("dos");
    QTest::addColumn<int>("svga");
    QTest::addColumn<QString>("param");
    QTest::addColumn<QString>("path");       // the runners' folder: runners, no-wine or no-dosbox
    QTest::addColumn<bool>("yes");           // the answer to the question
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<QString>("runner");     // "" when nothing may start
    QTest::addColumn<QStringList>("arguments");

#ifdef Q_OS_WIN
    // The program itself is started, with no shell, in the game's folder.
    QTest::newRow("Carmageddon 95, options off") << QStringList{"CARM95.EXE"} << 0 << 0 << "" << "" << true
                                                 << QStringList{kWindowsQuestion} << "CARM95.EXE" << QStringList{};
    // Double quotes group and single quotes do not: "big map" is one word, but 'c d' falls apart
    // into 'c and d'.
    QTest::newRow("high resolution, the user's words split as a Windows command line, none run by a shell")
        << QStringList{"carm95.exe"} << 0 << 1 << R"(-nosound "big map" 'c d' a&b)" << "" << true << QStringList{kWindowsQuestion}
        << "carm95.exe" << QStringList{"-hires", "-nosound", "big map", "'c", "d'", "a&b"};
    QTest::newRow("the DOS version's program: high resolution and parameters")
        << QStringList{"CARMA.EXE"} << 1 << 1 << "-nosound" << "" << true << QStringList{kDosQuestion} << "CARMA.EXE"
        << QStringList{"-hires", "-nosound"};
    // The command interpreter would act on & and >, so they must not arrive: of the six words in
    // the parameters four are left, after -hires.
    QTest::newRow("only CARMA.BAT: through the command interpreter, its separators dropped")
        << QStringList{"CARMA.BAT"} << 1 << 1 << "-nosound & del x > nul" << "" << true << QStringList{kDosQuestion} << "CARMBAT.EXE"
        << QStringList{"-hires", "-nosound", "del", "x", "nul"};
    QTest::newRow("only the demo: the command line's separators reach it as words")
        << QStringList{"CARMDEMO.EXE"} << 1 << 0 << "-x & format c: > nul" << "" << true << QStringList{kDosQuestion} << "CARMDEMO.EXE"
        << QStringList{"-x", "&", "format", "c:", ">", "nul"};
#else
    QTest::newRow("Carmageddon 95 under wine, options off") << QStringList{"CARM95.EXE"} << 0 << 0 << "" << "runners" << true
                                                            << QStringList{kWindowsQuestion} << "wine" << QStringList{"CARM95.EXE"};
    // Here single quotes group as well, and the last two words arrive as typed: a shell on the way
    // would have expanded ${IFS} and $(id).
    QTest::newRow("wine: high resolution, the user's words, none run by a shell")
        << QStringList{"carm95.exe"} << 0 << 1 << R"(-nosound "big map" 'c d' ;touch${IFS}x $(id))" << "runners" << true
        << QStringList{kWindowsQuestion} << "wine"
        << QStringList{"carm95.exe", "-hires", "-nosound", "big map", "c d", ";touch${IFS}x", "$(id)"};
    // dosbox gets three commands: mount the game's folder, change to it, run the file. launch()
    // fills in $game, as the folder is not known before the fixture exists.
    QTest::newRow("dosbox: only CARMA.BAT, high resolution and parameters")
        << QStringList{"CARMA.BAT"} << 1 << 1 << "-nosound" << "runners" << true << QStringList{kDosQuestion} << "dosbox"
        << QStringList{"-c", "mount c \"$game\"", "-c", "c:", "-c", "CARMA.BAT -hires -nosound"};
    // The command is one string for dosbox, so & and > are cut out and the spaces around them
    // stay: hence the two spaces before format and before nul.
    QTest::newRow("dosbox: only the demo, command separators dropped")
        << QStringList{"CARMDEMO.EXE"} << 1 << 0 << "-x & format c: > nul" << "runners" << true << QStringList{kDosQuestion} << "dosbox"
        << QStringList{"-c", "mount c \"$game\"", "-c", "c:", "-c", "CARMDEMO.EXE -x  format c:  nul"};
#endif
    QTest::newRow("No at the question starts nothing") << QStringList{"CARM95.EXE"} << 0 << 0 << "" << "runners" << false
                                                       << QStringList{kWindowsQuestion} << "" << QStringList{};
    QTest::newRow("Windows version with only DOS files: its message, no question")
        << QStringList{"CARMA.EXE", "CARMA.BAT"} << 0 << 0 << "" << "runners" << true << QStringList{kWindowsFailure} << ""
        << QStringList{};
    QTest::newRow("DOS version without any DOS file") << QStringList{"CARM95.EXE"} << 1 << 0 << "" << "runners" << true
                                                      << QStringList{kDosFailure} << "" << QStringList{};
#ifndef Q_OS_WIN
    // The runner is looked for before the question is put, so the message is the whole transcript.
    QTest::newRow("wine missing: said so, and nothing asked")
        << QStringList{"CARM95.EXE"} << 0 << 0 << "" << "no-wine" << true << QStringList{"message: wine was not found on the PATH."}
        << "" << QStringList{};
    QTest::newRow("dosbox missing: said so, and nothing asked")
        << QStringList{"CARMA.EXE"} << 1 << 0 << "" << "no-dosbox" << true << QStringList{"message: dosbox was not found on the PATH."}
        << "" << QStringList{};
#endif
}

void TestLaunchButton::launch()
{
    QFETCH(QStringList, files);
    QFETCH(int, dos);
    QFETCH(int, svga);
    QFETCH(QString, param);
    QFETCH(QString, path);
    QFETCH(bool, yes);
    QFETCH(QStringList, transcript);
    QFETCH(QString, runner);
    QFETCH(QStringList, arguments);
    for (const QString& file : files)
        putInGame(file);
#ifdef Q_OS_WIN
    Q_UNUSED(path)
#else
    qputenv("PATH", QFile::encodeName(m_bin.filePath(path)));
#endif
    Settings& settings = m_f->state().settings;
    settings.useDosExe = static_cast<qint16>(dos);
    settings.launchSvga = static_cast<qint16>(svga);
    settings.param = param;

    // The answers follow from the expected transcript: Yes or No for a question, Ok for a message.
    // With one question and yes false, the list is a single No.
    QList<Step> answers;
    for (const QString& line : transcript)
        answers << press(line.startsWith(QLatin1String("question")) ? (yes ? QMessageBox::Yes : QMessageBox::No) : QMessageBox::Ok);
    QCOMPARE(clickLaunch(answers), transcript);
    QVERIFY(appDirIsCurrent());

    if (runner.isEmpty()) {
        QTest::qWait(300); // time enough for a wrongly started runner to report
        QCOMPARE(readRecord(m_record).size(), 0);
        return;
    }
    const QList<Started> starts = waitForStarts(1);
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts[0].runner, runner);
    QStringList expected;
    for (const QString& argument : arguments)
        expected << QString(argument).replace(QLatin1String("$game"), m_f->gameDir());
    QCOMPARE(starts[0].arguments, expected);
    // The started program must run in the game's folder, while the test process, checked above,
    // stays in the application's.
    QCOMPARE(starts[0].workingDir, QFileInfo(m_f->gameDir()).canonicalFilePath());
}

// The second click does not wait for the first game to report or end, so a launch must neither
// block the window nor keep the next one from starting.
void TestLaunchButton::launchingTwiceStartsTwoGames()
{
    putInGame(QStringLiteral("CARM95.EXE"));
    for (int i = 0; i < 2; ++i)
        QCOMPARE(clickLaunch({press(QMessageBox::Yes)}), QStringList{kWindowsQuestion});
    const QList<Started> starts = waitForStarts(2);
    QCOMPARE(starts.size(), 2);
#ifdef Q_OS_WIN
    QCOMPARE(starts[1].runner, QStringLiteral("CARM95.EXE"));
    QCOMPARE(starts[1].arguments, QStringList{});
#else
    QCOMPARE(starts[1].arguments, QStringList{"CARM95.EXE"});
#endif
    QVERIFY(appDirIsCurrent());
    // The main window is usable at once: the Options window opens.
    ModalScript script({click("CancelButton")});
    QTest::mouseClick(m_f->child<QPushButton>("OptionsButton"), Qt::LeftButton);
    QCOMPARE(script.transcript, QStringList{"window: Options"});
}

QTEST_MAIN(TestLaunchButton)
#include "tst_launchbutton.moc"
