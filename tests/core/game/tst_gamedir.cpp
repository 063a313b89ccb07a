/*
 * Tests how a game directory is recognised, how its path is made absolute and which folder the
 * application uses for its own files. Each test builds a small directory tree in a temporary
 * folder, calls one function and checks the result together with what was left on disk. Two tests
 * change the current directory, which belongs to the whole process, and put it back before they
 * check anything. The last test reads and deletes the application data folder, so Qt's test mode
 * must be on before it runs.
 */
#include "core/game/GameDir.h"

#include "core/pix/GamePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;

namespace {

// Names ending in '/' become directories, the others small files.
bool populate(const QString& dir, const QStringList& entries)
{
    // Entries are created in list order and a file's parent folder is not made for it, so a folder
    // must be listed before files inside it.
    for (const QString& entry : entries) {
        if (entry.endsWith(QLatin1Char('/'))) {
            if (!QDir(dir).mkpath(entry))
                return false;
            continue;
        }
        // The content is just two bytes, written so that the file is not empty; a short write
        // fails the whole call.
        QFile file(QDir(dir).filePath(entry));
        if (!file.open(QIODevice::WriteOnly) || file.write("MZ") != 2)
            return false;
    }
    return true;
}

} // namespace

class TestGameDir : public QObject {
    Q_OBJECT

private slots:
    // Test mode moves the standard locations away from the user's real ones. Without it,
    // cleanupTestCase() and appDirForUnwritableFolder() would delete real application data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void cleanupTestCase()
    {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }

    void checkGameDir_data()
    {
        QTest::addColumn<QStringList>("entries");
        // The number is the index into kGameCandidates, so reordering that table changes what
        // these rows must expect.
        QTest::addColumn<int>("expected"); // -1: not a game directory

        QTest::newRow("CARMA.EXE alone") << QStringList{"CARMA.EXE"} << 0;
        QTest::newRow("CARM95.EXE alone") << QStringList{"CARM95.EXE"} << 1;
        QTest::newRow("CARMAGEV.EXE alone") << QStringList{"CARMAGEV.EXE"} << 2;
        QTest::newRow("CARMAGDN.EXE alone") << QStringList{"CARMAGDN.EXE"} << 3;
        QTest::newRow("MAINPROG.EXE alone") << QStringList{"MAINPROG.EXE"} << 4;
        QTest::newRow("CARMA.BAT without any executable") << QStringList{"CARMA.BAT"} << 5;
        QTest::newRow("CARMDEMO.EXE after six misses") << QStringList{"CARMDEMO.EXE"} << 6;
        QTest::newRow("lowercase carma.exe") << QStringList{"carma.exe"} << 0;
        QTest::newRow("lowercase carmdemo.exe") << QStringList{"carmdemo.exe"} << 6;
        QTest::newRow("launcher's spelling Carma.BAT") << QStringList{"Carma.BAT"} << 5;
        // The match depends on the table and not on the order of creation: the files stand at 6, 5
        // and 1, so 1 wins. The winner is listed last because the test body compares the last
        // entry with the table.
        QTest::newRow("earliest in table order wins")
            << QStringList{"CARMDEMO.EXE", "carma.bat", "CARM95.EXE"} << 1;
        QTest::newRow("empty directory") << QStringList{} << -1;
        QTest::newRow("near misses only") << QStringList{"CARMA.EX", "CARMA.EXE.BAK", "README.TXT"} << -1;
        QTest::newRow("directory named CARMA.EXE") << QStringList{"CARMA.EXE/"} << -1;
        // A folder with a candidate's name is passed over without ending the search, which goes on
        // to index 5.
        QTest::newRow("directory named CARMA.EXE, then CARMA.BAT") << QStringList{"CARMA.EXE/", "CARMA.BAT"} << 5;
    }
    void checkGameDir()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, expected);
        QTemporaryDir game;
        QVERIFY(game.isValid());
        QVERIFY(populate(game.path(), entries));

        // The same directory is given once without a trailing separator and once in native form
        // with one; both must give the same index.
        for (const QString& dir : {game.path(), withTrailingSeparator(QDir::toNativeSeparators(game.path()))}) {
            const std::optional<int> found = quill::checkGameDir(dir);
            QCOMPARE(found.value_or(-1), expected);
        }
        // Ties the number to a name, so a changed table cannot go unnoticed. Rows expecting -1 are
        // left out because they have no table entry, and the list may be empty.
        if (expected >= 0)
            QCOMPARE(QString::fromLatin1(kGameCandidates[static_cast<std::size_t>(expected)]),
                     entries.last().toUpper());
    }

    void checkGameDirWithoutDirectory_data()
    {
        QTest::addColumn<QString>("relative"); // inside a scratch folder holding CARMA.EXE
        QTest::newRow("directory that does not exist") << QStringLiteral("missing/");
        QTest::newRow("path under a regular file") << QStringLiteral("CARMA.EXE/");
        // An empty path that was taken for the current directory would find CARMA.EXE and return 0
        // instead of nothing.
        QTest::newRow("empty text, current directory holds CARMA.EXE") << QString();
    }
    void checkGameDirWithoutDirectory()
    {
        QFETCH(QString, relative);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QVERIFY(populate(scratch.path(), {"CARMA.EXE"}));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(scratch.path()));

        const QString dir = relative.isEmpty() ? QString() : scratch.filePath(relative);
        const std::optional<int> found = quill::checkGameDir(dir);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the process inside a folder that is about to be deleted.
        QDir::setCurrent(previous);
        QCOMPARE(found.value_or(-1), -1);
    }

    void absoluteGameDir_data()
    {
        QTest::addColumn<QString>("given");    // $cwd: the current directory while it is made absolute
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative, without separator") << "game" << "$cwd/game";
        QTest::newRow("relative, separator kept") << "game/" << "$cwd/game/";
        QTest::newRow("relative with dots, cleaned") << "./old/../game" << "$cwd/game";
        // The dots stay although cleaning would remove them: only relative paths are rewritten.
        QTest::newRow("absolute: left exactly as given") << "$cwd/x/../game/" << "$cwd/x/../game/";
        QTest::newRow("empty stays empty, not the current directory") << "" << "";
    }
    void absoluteGameDir()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(scratch.path()));
        // Read back instead of using scratch.path(), since the system may report the same folder
        // under another name when the temporary path contains a symbolic link.
        const QString cwd = QDir::currentPath();
        const QString made = quill::absoluteGameDir(QString(given).replace(QLatin1String("$cwd"), cwd));
        QDir::setCurrent(previous);
        // Forward slashes on both sides let the same rows hold on Windows.
        QCOMPARE(QDir::fromNativeSeparators(made), expected.replace(QLatin1String("$cwd"), cwd));
    }

    void appDirForWritableFolder_data()
    {
        QTest::addColumn<bool>("trailingSeparator");
        QTest::newRow("given without separator") << false;
        QTest::newRow("given with separator") << true;
    }
    void appDirForWritableFolder()
    {
        QFETCH(bool, trailingSeparator);
        QTemporaryDir exeDir;
        QVERIFY(exeDir.isValid());
        const QString native = QDir::toNativeSeparators(exeDir.path());

        const QString appDir = appDirFor(trailingSeparator ? native + QDir::separator() : native);
        // One separator at the end, whether or not the caller gave one: it is neither missing nor
        // doubled.
        QCOMPARE(appDir, native + QDir::separator());
        // Hidden entries are included, so a leftover file whose name starts with a dot is found as
        // well.
        QVERIFY2(QDir(exeDir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 "the writability probe was left behind");
    }

    void appDirForUnwritableFolder()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QVERIFY(populate(scratch.path(), {"quillmark"}));
        // Nothing can be created under a regular file, not even by root.
        const QString exeDir = scratch.filePath(QStringLiteral("quillmark/bin"));

        const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(!dataDir.isEmpty());
        // The folder must be gone beforehand, otherwise the last check could not tell that
        // appDirFor created it. removeRecursively() also succeeds when there is nothing to remove.
        QVERIFY(QDir(dataDir).removeRecursively());

        const QString appDir = appDirFor(exeDir);
        QCOMPARE(appDir, QDir::toNativeSeparators(dataDir) + QDir::separator());
        QVERIFY(appDir.endsWith(QDir::separator()));
        QVERIFY2(QFileInfo(dataDir).isDir(), "the fallback folder was not created");
    }
};

QTEST_GUILESS_MAIN(TestGameDir)
#include "tst_gamedir.moc"
