/*
 * Runs the start-up search for the game's folder against a real configuration file and scripted
 * windows, and checks the outcome, the windows shown, the state filled in and the bytes left on
 * disk. Each of these tests builds a Fixture, writes a starting configuration where its case needs
 * one, queues answers in a ModalDriver and calls start(), which returns once those answers have
 * closed the windows. Expected file contents come from configBytes(), which does not use the
 * program's own writer, so a mistake shared by reader and writer still shows. The last test checks
 * pixelmapDirFor() alone, comparing folder listings taken before and after.
 */
#include "ui/game/GameLocator.h"

#include "core/game/ConfigFile.h"
#include "ui/common/AppState.h"
#include "StartupDriver.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace quill;
using quill::test::readFileOrFail;
using quill::test::writeFileOrFail;
using namespace quill::test;

namespace {

// Configuration bytes, built by hand from the record layout (small values only).
QByteArray configBytes(const QString& dir, char svga, char dos, const QByteArray& param, char about)
{
    // The length goes into a single byte and four bytes precede the text, so dir may take up to
    // 124 bytes here; a longer one would push its record past 128 and shift the records behind it.
    const QByteArray text = dir.toLocal8Bit();
    const auto record = [](QByteArray value) { return value.append(128 - value.size(), '\0'); };
    // The explicit size 2 keeps the zero byte, at which a plain C string would end. With value 1
    // this gives 02 00 01 00, and record() adds 124 zeros.
    const auto number = [](char value) { return QByteArray("\x02\x00", 2) + value + '\0'; };
    // The parameter text has no leading pair like 02 00 or 08 00: its length and a zero byte come
    // first. The last number is not padded, so the result is 4 * 128 + 4 = 516 bytes.
    return record(QByteArray("\x08\x00", 2) + char(text.size()) + '\0' + text) + record(number(svga))
        + record(number(dos)) + record(char(param.size()) + QByteArray(1, '\0') + param) + number(about);
}

QString settingsText(const Settings& settings)
{
    return QStringLiteral("%1 %2 '%3' %4")
        .arg(settings.launchSvga).arg(settings.useDosExe).arg(settings.param).arg(settings.showAbout);
}

QByteArray defaultsFor(const QString& dir)
{
    return configBytes(dir, 0, 0, {}, 1);
}

// The file may stop after the last value or run on with zero bytes to the
// end of that record. A mismatch is shown in full.
bool holdsConfig(const QString& path, const QByteArray& expected)
{
    const QByteArray actual = readFileOrFail(path);
    // mid() past the end gives an empty array, so a file that ends right after the last value
    // passes with 0 zeros out of 0 bytes. A file shorter than expected fails at startsWith().
    const QByteArray tail = actual.mid(expected.size());
    if (actual.startsWith(expected) && actual.size() <= 5 * 128 && tail.count('\0') == tail.size())
        return true;
    qWarning("config is %s\nexpected  %s", actual.toHex(' ').constData(), expected.toHex(' ').constData());
    return false;
}

// Names ending in '/' become folders, the others small files.
bool populate(const QString& dir, const QStringList& entries)
{
    for (const QString& entry : entries) {
        if (!entry.endsWith(QLatin1Char('/')))
            writeFileOrFail(QDir(dir).filePath(entry), "MZ");
        else if (!QDir(dir).mkpath(entry))
            return false;
    }
    return true;
}

// Lists files and folders at any depth, hidden ones included, as paths starting with dir. The
// iterator promises no order, so the list is sorted to let two listings be compared.
QStringList everythingUnder(const QString& dir)
{
    QStringList found;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    found.sort();
    return found;
}

QString withSlash(const QString& dir)
{
    return dir + QLatin1Char('/');
}

QString startupError(const QString& description)
{
    return QStringLiteral("An Error has been reported when starting up.\nThe error message reported was:\n%1\n\n"
                          "This may make the program unstable.")
        .arg(description);
}

const QString kNotFound = QStringLiteral("Carmageddon not found at path.");

enum class Start { NoFile, EmptyFile, StoredWithoutGame };
enum class Failure { ConfigIsFolder, FirstDirTooLong, RetryDirTooLong };

// The folder the program was started in, for the life of a test.
class CurrentDir {
public:
    // The old folder is read in the initialiser, before the body changes it. The destructor puts
    // it back even when a failed QVERIFY leaves the test early.
    explicit CurrentDir(const QString& dir) : m_previous(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~CurrentDir() { QDir::setCurrent(m_previous); }
    CurrentDir(const CurrentDir&) = delete;
    CurrentDir& operator=(const CurrentDir&) = delete;

private:
    QString m_previous;
};

// A temporary program folder beside a folder of game folders.
struct Fixture {
    // Both folders are removed with the fixture, so each data row starts from fresh ones. A
    // CurrentDir declared after the fixture is destroyed first, so the process has left the game's
    // folder by the time that folder is deleted.
    QTemporaryDir program;
    QTemporaryDir games;
    AppState state;

    bool valid() const { return program.isValid() && games.isValid(); }
    QString configPath() const { return program.filePath(QStringLiteral("QUILLMRK.CFG")); }
    QString gameDir(const QString& name, const QStringList& files) const
    {
        const QString dir = games.filePath(name);
        return QDir().mkpath(dir) && populate(dir, files) ? dir : QString();
    }
    // The configuration a start-up finds; what it holds before the start.
    QByteArray prepare(Start start) const
    {
        // "Gone" is not created here, so the stored path names a folder that does not exist.
        // NoFile and EmptyFile both return empty bytes, since a start without a file is expected
        // to leave an empty one behind when it is cancelled.
        const QByteArray bytes = start == Start::StoredWithoutGame ? defaultsFor(games.filePath("Gone")) : "";
        if (start != Start::NoFile)
            writeFileOrFail(configPath(), bytes);
        return bytes;
    }
    // Runs the search to its end. Windows it opens block inside this call, so a ModalDriver
    // holding the answers has to exist beforehand.
    StartupOutcome start() { return locateGameAtStartup(state, program.path(), nullptr); }
};

} // namespace

// QTest stores its data columns by meta type, so these enums are declared before addColumn() and
// QFETCH use them; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Press)
Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(Failure)

class TestGameLocator : public QObject {
    Q_OBJECT

private slots:
    // Sends QStandardPaths to its test locations, so that the user's own settings and data folders
    // are left alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void firstStart_data()
    {
        QTest::addColumn<Start>("start");
        QTest::addColumn<QString>("gameFile");
        QTest::addColumn<bool>("typedWithSeparator");
        QTest::addColumn<bool>("typedRelative"); // to the folder the program was started in
        QTest::addColumn<Press>("how");

        QTest::newRow("no file, CARMA.EXE, typed without separator, Ok")
            << Start::NoFile << "CARMA.EXE" << false << false << Press::Ok;
        QTest::newRow("no file, lower-case carma.exe, typed with separator, Enter")
            << Start::NoFile << "carma.exe" << true << false << Press::Enter;
        QTest::newRow("0-byte file, CARMDEMO.EXE only") << Start::EmptyFile << "CARMDEMO.EXE" << false << false << Press::Ok;
        QTest::newRow("typed relative: stored and kept absolute") << Start::NoFile << "CARMA.EXE" << false << true << Press::Ok;
        QTest::newRow("typed relative with separator") << Start::NoFile << "CARMA.EXE" << true << true << Press::Enter;
    }
    // A path typed relative looks like ../GAMES/Carma as seen from the program's folder. The
    // process runs inside Carma itself, from where the same words lead to another place, so the
    // start succeeds only if the path is resolved against the program's folder.
    void firstStart()
    {
        QFETCH(Start, start);
        QFETCH(QString, gameFile);
        QFETCH(bool, typedWithSeparator);
        QFETCH(bool, typedRelative);
        QFETCH(Press, how);
        Fixture fx;
        QVERIFY(fx.valid());
        fx.prepare(start);
        const QString game = fx.gameDir(QStringLiteral("Carma"), {gameFile});
        QVERIFY(!game.isEmpty());
        // Relative to the program's folder, whichever folder it was started from.
        const QString typed = typedRelative ? QDir(fx.program.path()).relativeFilePath(game) : game;
        // Started a level deeper than the program's folder, where that path leads elsewhere.
        const CurrentDir startedIn(game);

        ModalDriver driver({answerWindow(typedWithSeparator ? withSlash(typed) : typed, how)});
        QCOMPARE(fx.start(), StartupOutcome::Located);

        QCOMPARE(driver.transcript, QStringList{kEmptyWindow});
        QCOMPARE(fx.state.appDir, QDir::toNativeSeparators(withSlash(fx.program.path())));
        // The folder in the state ends in a separator however it was typed, while the file checked
        // next keeps the typed form.
        QCOMPARE(fx.state.carmaDir(), QDir::toNativeSeparators(withSlash(game)));
        QVERIFY(holdsConfig(fx.configPath(), defaultsFor(QDir::toNativeSeparators(typedWithSeparator ? withSlash(game) : game)))); // as typed, made absolute
        // The defaults take effect at the next start; this run keeps what was read.
        QCOMPARE(settingsText(fx.state.settings), QStringLiteral("0 0 '' 0"));
    }

    void cancelQuits_data()
    {
        QTest::addColumn<Start>("start");
        QTest::addColumn<Press>("how");
        QTest::newRow("no file, Cancel") << Start::NoFile << Press::Cancel;
        QTest::newRow("no file, Escape") << Start::NoFile << Press::Escape;
        QTest::newRow("0-byte file, Cancel") << Start::EmptyFile << Press::Cancel;
        QTest::newRow("stored folder without the game, Escape") << Start::StoredWithoutGame << Press::Escape;
    }
    // Leaves the question without a folder in four starting situations. With a stored folder that
    // lacks the game, the not-found message comes first and needs a step of its own; the other
    // starts go straight to the question.
    void cancelQuits()
    {
        QFETCH(Start, start);
        QFETCH(Press, how);
        Fixture fx;
        QVERIFY(fx.valid());
        const QByteArray original = fx.prepare(start);
        const bool notFoundFirst = start == Start::StoredWithoutGame;

        ModalDriver driver(notFoundFirst ? QList<Step>{acknowledge(), answerWindow({}, how)}
                                         : QList<Step>{answerWindow({}, how)});
        QCOMPARE(fx.start(), StartupOutcome::Quit);

        QCOMPARE(driver.transcript, (notFoundFirst ? QStringList{kNotFound, kEmptyWindow} : QStringList{kEmptyWindow}));
        QVERIFY(QFileInfo(fx.configPath()).isFile());
        QCOMPARE(readFileOrFail(fx.configPath()), original); // created empty, or left as it was
    }

    void storedGameDir_data()
    {
        QTest::addColumn<bool>("storedWithSeparator");
        QTest::addColumn<bool>("storedRelative"); // to the folder the program was started in
        QTest::addColumn<QString>("gameFile");
        QTest::newRow("stored with separator, CARM95.EXE") << true << false << "CARM95.EXE";
        QTest::newRow("stored without separator, lower-case carma.exe") << false << false << "carma.exe";
        QTest::newRow("stored without separator, CARMA.BAT only") << false << false << "CARMA.BAT";
        QTest::newRow("stored relative: kept absolute") << false << true << "CARMA.EXE";
    }
    void storedGameDir()
    {
        QFETCH(bool, storedWithSeparator);
        QFETCH(bool, storedRelative);
        QFETCH(QString, gameFile);
        Fixture fx;
        QVERIFY(fx.valid());
        const QString game = fx.gameDir(QStringLiteral("Carma"), {gameFile});
        QVERIFY(!game.isEmpty());
        // Relative to the program's folder, the one Change Dir resolves against too.
        const QString stored = storedRelative ? QDir(fx.program.path()).relativeFilePath(game) : game;
        // These values differ from the defaults in SVGA, parameters and about (1, "-nosound", 0
        // against 0, "", 1), so a rewrite with defaults would show up in the file.
        const QByteArray bytes = configBytes(storedWithSeparator ? withSlash(stored) : stored, 1, 0, "-nosound", 0);
        writeFileOrFail(fx.configPath(), bytes);
        // Started a level deeper than the program's folder, where that path leads elsewhere.
        const CurrentDir startedIn(game);

        ModalDriver driver({});
        QCOMPARE(fx.start(), StartupOutcome::Located);

        QCOMPARE(driver.transcript, QStringList());
        QCOMPARE(fx.state.carmaDir(), QDir::toNativeSeparators(withSlash(game)));
        QCOMPARE(settingsText(fx.state.settings), QStringLiteral("1 0 '-nosound' 0"));
        QCOMPARE(readFileOrFail(fx.configPath()), bytes); // nothing written
    }

    void storedDirWithoutTheGame_data()
    {
        QTest::addColumn<bool>("storedDirExists");
        QTest::newRow("existing folder without any candidate") << true;
        QTest::newRow("folder that does not exist") << false;
    }
    // Goes through two rejections: first the stored folder, then a mistyped one, before the third
    // is accepted. The file has to be looked at between the rounds, which the steps that
    // acknowledge the messages do while start() is still running.
    void storedDirWithoutTheGame()
    {
        QFETCH(bool, storedDirExists);
        Fixture fx;
        QVERIFY(fx.valid());
        const QString stale = storedDirExists ? fx.gameDir(QStringLiteral("Old"), {QStringLiteral("README.TXT")})
                                              : fx.games.filePath(QStringLiteral("Gone"));
        const QString typo = fx.games.filePath(QStringLiteral("Typo"));
        const QString game = fx.gameDir(QStringLiteral("Carma"), {QStringLiteral("CARMA.EXE")});
        QVERIFY(!stale.isEmpty() && !game.isEmpty());
        const QByteArray original = configBytes(stale, 1, 1, "-x", 0);
        writeFileOrFail(fx.configPath(), original);
        fx.state.proposedDir = QStringLiteral("/browsed/before");
        // Set by the steps and checked after start() has returned, as a failed QVERIFY inside a
        // lambda would leave the lambda and not the test.
        bool firstHeld = false;
        bool secondHeld = false;

        ModalDriver driver({
            acknowledge([&] { firstHeld = holdsConfig(fx.configPath(), original); }),
            answerWindow(typo),
            // Stored, with its separator, before it was tested.
            acknowledge([&] { secondHeld = holdsConfig(fx.configPath(), defaultsFor(QDir::toNativeSeparators(withSlash(typo)))); }),
            answerWindow(game, Press::Enter),
        });
        QCOMPARE(fx.start(), StartupOutcome::Located);

        // Both questions offer proposedDir as set above; the mistyped folder does not replace it.
        const QString shown = kEmptyWindow + QStringLiteral("/browsed/before");
        QCOMPARE(driver.transcript, (QStringList{kNotFound, shown, kNotFound, shown}));
        QVERIFY(firstHeld);
        QVERIFY(secondHeld);
        // Typed without a separator, yet stored with one: after a rejected folder the path is
        // completed before it is written, unlike in firstStart().
        QVERIFY(holdsConfig(fx.configPath(), defaultsFor(QDir::toNativeSeparators(withSlash(game)))));
        QCOMPARE(fx.state.carmaDir(), QDir::toNativeSeparators(withSlash(game)));
        QCOMPARE(settingsText(fx.state.settings), QStringLiteral("1 1 '-x' 0")); // as read
    }

    void unexpectedFailure_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::newRow("configuration file cannot be opened") << Failure::ConfigIsFolder;
        QTest::newRow("first directory too long for its record") << Failure::FirstDirTooLong;
        QTest::newRow("directory too long once its separator is added") << Failure::RetryDirTooLong;
    }
    void unexpectedFailure()
    {
        QFETCH(Failure, failure);
        Fixture fx;
        QVERIFY(fx.valid());
        QList<Step> steps;
        QStringList expected;
        QString description;
        if (failure == Failure::ConfigIsFolder) {
            // A folder in the file's place: it exists, yet cannot be opened.
            QVERIFY(QDir().mkdir(fx.configPath()));
            const Result<Settings> read = readConfig(QDir::toNativeSeparators(fx.configPath()));
            QVERIFY(!read.ok());
            description = read.error();
        } else {
            // First case: a slash and kMaxDirBytes letters, one byte over the limit as typed.
            // Other case: a slash and kMaxDirBytes - 1 letters, exactly at the limit, which
            // overflows by one once the separator is added.
            const bool first = failure == Failure::FirstDirTooLong;
            const QString typed = QStringLiteral("/") + QString(first ? kMaxDirBytes : kMaxDirBytes - 1, 'c');
            const Status write = writeConfigDefaults(fx.games.filePath("probe.cfg"), first ? typed : withSlash(typed));
            QVERIFY(!write.ok());
            description = write.error();
            if (!first) {
                // The separator is added to the file's copy after a first folder has failed, so
                // this case needs a stored folder without the game to get that far.
                fx.prepare(Start::StoredWithoutGame);
                steps << acknowledge();
                expected << kNotFound;
            }
            steps << answerWindow(typed);
            expected << kEmptyWindow;
        }
        steps << acknowledge();
        expected << startupError(description);

        ModalDriver driver(steps);
        QCOMPARE(fx.start(), StartupOutcome::Failed);

        QCOMPARE(driver.transcript, expected);
        // A folder that does not fit leaves no configuration file at all, not even the one that
        // prepare() wrote for the retry case.
        if (failure != Failure::ConfigIsFolder)
            QVERIFY(!QFileInfo::exists(fx.configPath())); // the next start is a first start
    }

    void pixelmapDir_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("expected"); // relative to the game folder; empty: an Error

        QTest::newRow("lower-case data/pixelmap") << QStringList{"data/pixelmap/"} << "data/pixelmap";
        QTest::newRow("upper-case DATA/PIXELMAP") << QStringList{"DATA/PIXELMAP/"} << "DATA/PIXELMAP";
        QTest::newRow("mixed case Data/PixelMap") << QStringList{"Data/PixelMap/"} << "Data/PixelMap";
        QTest::newRow("DATA without PIXELMAP: created") << QStringList{"DATA/"} << "DATA/PIXELMAP";
        QTest::newRow("lower-case data without pixelmap: created inside it") << QStringList{"data/"} << "data/PIXELMAP";
        QTest::newRow("DATA missing") << QStringList{"CARMA.EXE"} << "";
        QTest::newRow("a file named pixelmap in the folder's place") << QStringList{"DATA/", "DATA/pixelmap"} << "";
    }
    void pixelmapDir()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, expected);
        QTemporaryDir game;
        QVERIFY(game.isValid());
        QVERIFY(populate(game.path(), entries));
        QStringList after = everythingUnder(game.path());

        const Result<QString> dir = pixelmapDirFor(withSlash(game.path()));

        if (expected.isEmpty()) {
            QVERIFY(!dir.ok());
            QVERIFY(!dir.error().isEmpty());
        } else {
            QVERIFY2(dir.ok(), qPrintable(dir.error()));
            QCOMPARE(dir.value(), QDir::toNativeSeparators(game.filePath(expected)));
            QVERIFY(QFileInfo(dir.value()).isDir());
            // The listing uses forward slashes, so the result is turned back before it joins it.
            // An existing folder is then listed twice and loses one copy; a created one is the
            // single addition, sorted into place.
            after << QDir::fromNativeSeparators(dir.value());
            after.removeDuplicates();
            after.sort();
        }
        QCOMPARE(everythingUnder(game.path()), after); // at most the last level was made
    }
};

QTEST_MAIN(TestGameLocator)
#include "tst_gamelocator.moc"
