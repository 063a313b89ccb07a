/*
 * Runs a private copy of the command line program as a child process and checks which game's
 * palette decides whether a picture may enter a PIX file, and which folders set-game will store.
 * Each row builds fresh game folders in a temporary folder, puts a known QUILLMRK.CFG beside the
 * program, or none, starts the program once, and then compares exit code, error text and the files
 * left behind. That configuration file is the one thing the rows share on disk, so each test sets
 * its state before the program starts.
 */
#include "CliCopy.h"
#include "core/game/ConfigFile.h"
#include "core/game/SampleGame.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"
#include "support/PictureFiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

// An exit code of -1 means that the program gave no result; no row expects it, so such a run fails
// the comparison.
struct Run {
    int exitCode = -1;
    QByteArray err;
};

// An empty workingDir leaves the child in the test's own working folder. Standard output is not
// kept, since the tests judge by the exit code, the error text and the files.
Run runProgram(const QString& program, const QStringList& args, const QString& workingDir = {})
{
    QProcess process;
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(program, args);
    Run run;
    // A program that cannot start, runs past 60 seconds or crashes ends here with exitCode still
    // -1. Without the exitStatus check, a crash would be reported with an exit code that has no
    // meaning.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.err = process.readAllStandardError();
    return run;
}

// The configuration as the windowed program may have stored it, naming any folder.
QByteArray configNaming(const QString& dir)
{
    const QByteArray text = QDir::toNativeSeparators(dir).toLocal8Bit();
    // The explicit size 2 keeps the zero byte, at which a plain string constructor would stop. The
    // path's length goes into a single byte with a zero after it, so a path may have at most 255
    // bytes: a path of 20 bytes gives 08 00 14 00 and then the path.
    return QByteArray("\x08\x00", 2) + char(text.size()) + '\0' + text;
}

// Another game, whose default palette differs from the sample's in every entry.
void writeOtherGame(const QString& dir)
{
    // This goes first because it makes the palettes folder; the write below then replaces the
    // sample's drrender.pal there. XOR with a value other than zero changes every byte it touches,
    // and the first 65 bytes stay as they were.
    writeGameFolder(dir);
    QByteArray palette = samplePaletteFile(false);
    for (qsizetype at = 65; at < palette.size(); ++at)
        palette[at] = static_cast<char>(palette[at] ^ 0x55);
    writeFileOrFail(dir + QStringLiteral("/data/reg/palettes/drrender.pal"), palette);
}

// Frame 1 measures 13x7, the size of samplePicture, but has seed 1 where the picture has seed 4.
const QList<PixFrame> kFrames{patternFrame("ROAD.PIX", 8, 4), patternFrame("SIGN.PIX", 13, 7, 1)};

// A picture in the sample game's colours: kept by that game, refused by the other.
IndexedImage samplePicture()
{
    return patternImage(13, 7, 4);
}

} // namespace

// The game an import judges its pictures by, and set-game, which stores it.
// The program runs from a copy of the test's own, whose QUILLMRK.CFG the test
// writes as the windowed program would.
class TestCliGame : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before the tests and feeds the rows of a slot ending in _data
    // to the slot of the same name without it, so the two must be renamed together.
    void initTestCase();
    void importJudgesByTheRightGame_data();
    void importJudgesByTheRightGame();
    void setGameStoresOnlyAGameFolder_data();
    void setGameStoresOnlyAGameFolder();

private:
    // Lives as long as the test object, so the copied program stays in place for all rows.
    QTemporaryDir m_programDir;
    QString m_program;
    // Valid only after initTestCase has set m_program.
    QString config() const { return QFileInfo(m_program).absolutePath() + QStringLiteral("/QUILLMRK.CFG"); }
};

// A failure here makes Qt Test skip all the test functions, so no row runs without a program to
// start.
void TestCliGame::initTestCase()
{
    m_program = copyCliInto(m_programDir.path());
    QVERIFY(QFileInfo(m_program).isExecutable());
}

void TestCliGame::importJudgesByTheRightGame_data()
{
    QTest::addColumn<QString>("command"); // import, add, pack or import-set
    QTest::addColumn<bool>("inGame");     // the PIX file (pack: OUT) under game/data/pixelmap, else beside it
    QTest::addColumn<QString>("named");   // --game: game, other, plain (no palettes); empty for none
    QTest::addColumn<QString>("stored");  // the same, for QUILLMRK.CFG; empty for no file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("told"); // in the one line of a failure

    // In the first five rows the game that must lose would give the opposite exit code, so asking
    // the wrong one shows. Here a program that asked the stored game would refuse the picture and
    // return 1.
    QTest::newRow("--game wins over the stored game") << "import" << false << "game" << "other" << 0 << QByteArray();
    QTest::newRow("--game wins over the game the file lies in") << "import" << true << "other" << "game" << 1 << QByteArray("--match");
    QTest::newRow("--game without palettes: an error") << "import" << false << "plain" << "game" << 1 << QByteArray("no palette file");
    QTest::newRow("the game the file lies in wins over the stored one") << "import" << true << "" << "other" << 0 << QByteArray();
    QTest::newRow("the game the file lies in, with a stored one without palettes") << "import" << true << "" << "plain" << 0
                                                                                   << QByteArray();
    QTest::newRow("outside any game: the stored game judges") << "import" << false << "" << "other" << 1 << QByteArray("--match");
    QTest::newRow("outside any game: the stored game takes it") << "import" << false << "" << "game" << 0 << QByteArray();
    QTest::newRow("a stored game without palettes: an error, not no game")
        << "import" << false << "" << "plain" << 1 << QByteArray("The stored game");
    QTest::newRow("no game at all: index values as they are") << "import" << false << "" << "" << 0 << QByteArray();
    QTest::newRow("add: the game the file lies in") << "add" << true << "" << "other" << 0 << QByteArray();
    QTest::newRow("add: a stored game without palettes") << "add" << false << "" << "plain" << 1 << QByteArray("The stored game");
    QTest::newRow("pack: the game OUT lies in") << "pack" << true << "" << "other" << 0 << QByteArray();
    QTest::newRow("pack: the stored game judges") << "pack" << false << "" << "other" << 1 << QByteArray("--match");
    QTest::newRow("import-set: the game the file lies in") << "import-set" << true << "" << "other" << 0 << QByteArray();
    QTest::newRow("import-set: a stored game without palettes") << "import-set" << false << "" << "plain" << 1
                                                                << QByteArray("The stored game");
}

void TestCliGame::importJudgesByTheRightGame()
{
    QFETCH(QString, command);
    QFETCH(bool, inGame);
    QFETCH(QString, named);
    QFETCH(QString, stored);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, told);
    QTemporaryDir work;
    writeGameFolder(work.filePath(QStringLiteral("game")));
    writeOtherGame(work.filePath(QStringLiteral("other")));
    QVERIFY(QDir(work.path()).mkpath(QStringLiteral("plain")));
    QVERIFY(QDir(work.path()).mkpath(QStringLiteral("game/data/pixelmap")));
    // Clears what the previous row left. The result is ignored because there may be no file to
    // remove.
    QFile::remove(config());
    if (!stored.isEmpty())
        writeFileOrFail(config(), configNaming(work.filePath(stored)));

    const QString folder = inGame ? work.filePath(QStringLiteral("game/data/pixelmap")) : work.path();
    const QString pix = folder + QStringLiteral("/ROADS.PIX");
    const QByteArray before = encodePix(kFrames);
    // pack makes the PIX file itself, so none is put there; a failed pack must then leave none
    // behind.
    if (command != QLatin1String("pack"))
        writeFileOrFail(pix, before);
    // import-set finds it by the name the set export gives frame 1.
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("set")));
    const QString picture = work.filePath(command == QLatin1String("import-set") ? QStringLiteral("set/SIGN.BMP") : QStringLiteral("sign.bmp"));
    // The picture carries the sample game's own colours, so judging by that game keeps its index
    // values, while the other game's changed palette leads to the refusal that mentions --match.
    const QByteArray table = Palette::fromPaletteFile(samplePaletteFile(false), PaletteKind::Default).colourTable();
    writeFileOrFail(picture, paletteBmp(samplePicture(), 8, table));

    // The finished lines are "import PIX #1 picture", "add PIX NEW.PIX picture", "pack PIX
    // picture" and "import-set PIX folder", each with "--game folder" at the end when the row
    // names one.
    QStringList args{command, pix};
    if (command == QLatin1String("import"))
        args << QStringLiteral("#1");
    else if (command == QLatin1String("add"))
        args << QStringLiteral("NEW.PIX");
    args << (command == QLatin1String("import-set") ? work.filePath(QStringLiteral("set")) : picture);
    if (!named.isEmpty())
        args << QStringLiteral("--game") << work.filePath(named);
    const Run run = runProgram(m_program, args);
    QVERIFY2(run.exitCode == exitCode, run.err.constData());
    // Success rows have an empty text here, which contains() finds in any output, so this check
    // matters only for failures.
    QVERIFY2(run.err.contains(told), run.err.constData());
    if (exitCode != 0) {
        // A refusal must be exactly one line and must leave the PIX file byte for byte as it was.
        QCOMPARE(run.err.count('\n'), 1);
        QCOMPARE(QFile::exists(pix), command != QLatin1String("pack"));
        if (command != QLatin1String("pack"))
            QCOMPARE(readFileOrFail(pix), before);
        return;
    }
    const QByteArray after = readFileOrFail(pix);
    const FrameIndex index = indexFrames(after);
    // The picture lands at index 2 when added after the two existing frames, at 0 when packed as
    // the sole frame, and at 1 when it replaces SIGN.PIX.
    const int frame = command == QLatin1String("add") ? 2 : command == QLatin1String("pack") ? 0 : 1;
    QCOMPARE(readFramePixels(after, index.frames.value(frame)).pixels, samplePicture().pixels);
}

void TestCliGame::setGameStoresOnlyAGameFolder_data()
{
    // Read only for rows that succeed, to build the path expected in the configuration.
    QTest::addColumn<QString>("folder");     // made under the work folder: "game", or "plain" without palettes
    QTest::addColumn<QString>("workingDir"); // "/" or "work"
    QTest::addColumn<QString>("operand");    // @work is the work folder's path without its leading '/'
    QTest::addColumn<bool>("stored");
    // With the work folder at /tmp/x the operand becomes ../tmp/x/game. Run from the root, where
    // .. stays at the root, it names /tmp/x/game.
    QTest::newRow("a game, as ../ from the root") << "game" << "/" << "../@work/game" << true;
    QTest::newRow("a game, through a folder and back") << "game" << "work" << "plain/../game/./" << true;
    QTest::newRow("a folder without palettes: refused") << "plain" << "work" << "plain" << false;
    QTest::newRow("a game without its menu palette: refused") << "half" << "work" << "half" << false;
}

void TestCliGame::setGameStoresOnlyAGameFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, workingDir);
    QFETCH(QString, operand);
    QFETCH(bool, stored);
    QTemporaryDir work;
    writeGameFolder(work.filePath(QStringLiteral("game")));
    writeGameFolder(work.filePath(QStringLiteral("half")));
    // Leaves a folder that is a complete game but for this one palette, so finding drrender.pal
    // alone must not be enough.
    QVERIFY(QFile::remove(work.filePath(QStringLiteral("half/data/reg/palettes/draceflc.pal"))));
    QVERIFY(QDir(work.path()).mkpath(QStringLiteral("plain")));
    // Names a folder that is never made, so a refused set-game can be seen to leave the old bytes
    // alone.
    const QByteArray before = configNaming(work.filePath(QStringLiteral("before")));
    writeFileOrFail(config(), before);
    // The root is "/" on POSIX and the drive's, "C:/", on Windows.
    operand.replace(QStringLiteral("@work"), work.path().mid(QDir::rootPath().size()));

    const Run run = runProgram(m_program, {QStringLiteral("set-game"), operand},
                               workingDir == QLatin1String("/") ? QDir::rootPath() : work.path());
    if (!stored) {
        QCOMPARE(run.exitCode, 1);
        // The message has to name drrender.pal in both refused rows, even for "half", which lacks
        // draceflc.pal instead.
        QVERIFY2(run.err.contains("is not a game folder") && run.err.contains("data/reg/palettes/drrender.pal"), run.err.constData());
        QCOMPARE(readFileOrFail(config()), before);
        return;
    }
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // The stored path must be absolute, free of . and .. parts, in the system's separators and
    // closed by one: plain/../game/./ run in /tmp/x has to be stored as /tmp/x/game/.
    const QString expected = QDir::toNativeSeparators(work.filePath(folder)) + QDir::separator();
    QCOMPARE(parseConfig(readFileOrFail(config())).carmaDir, expected);
}

// Starts the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestCliGame)
#include "tst_cligame.moc"
