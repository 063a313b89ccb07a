/*
 * Changes the game directory through the main window's Options button and checks what reaches the
 * configuration file, the state in memory and the directory list. init() builds a new main window
 * and four small game folders for each row, so no row sees what another wrote. changeDir() turns
 * the row's answers into a ModalScript, clicks the button and compares results once the windows
 * have closed. expand() fills in the folder placeholders, and taggedTextRecord() builds the bytes
 * expected in the first record.
 */
#include "MainWindowFixture.h"
#include "ModalScript.h"

#include "ui/common/FileLists.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

// Gives the 128 bytes of a stored text: two fixed bytes, the length, a zero, the text, then zeros
// up to the end. A text of 5 bytes takes 4 + 5 and gets 119 zeros. The text may have at most 124
// bytes, counted in the local encoding and not in characters.
QByteArray taggedTextRecord(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    // The explicit 2 keeps the zero in the literal, which would otherwise end the string after its
    // first byte.
    QByteArray value = QByteArray("\x08\x00", 2) + char(bytes.size()) + '\0' + bytes;
    return value.append(128 - value.size(), '\0');
}

} // namespace

// "Change &Dir" in the Options window, through the real windows: the
// configuration bytes, the game directory in memory and the main window's
// directory list after each way through.
class TestGameChange : public QObject {
    Q_OBJECT

private slots:
    void init();
    void changeDir_data();
    void changeDir();

private:
    QString expand(QString text) const;

    std::unique_ptr<MainWindowFixture> m_f;
    std::unique_ptr<QTemporaryDir> m_games;
};

void TestGameChange::init()
{
    m_f = std::make_unique<MainWindowFixture>();
    m_games = std::make_unique<QTemporaryDir>();
    const QDir games(m_games->path());
    // Other is complete, Bare has a data folder without pixelmap, NoData has only the program, and
    // Empty has no program at all. Names differ in case and program file, so the rows also cover
    // how these are matched.
    QVERIFY(games.mkpath(QStringLiteral("Other/data/pixelmap")));
    writeFileOrFail(games.filePath(QStringLiteral("Other/carm95.exe")), "MZ");
    QVERIFY(games.mkpath(QStringLiteral("Bare/DATA")));
    writeFileOrFail(games.filePath(QStringLiteral("Bare/CARMDEMO.EXE")), "MZ");
    QVERIFY(games.mkpath(QStringLiteral("NoData")));
    writeFileOrFail(games.filePath(QStringLiteral("NoData/CARMA.EXE")), "MZ");
    QVERIFY(games.mkpath(QStringLiteral("Empty")));
    writeFileOrFail(games.filePath(QStringLiteral("Empty/README.TXT")), "not the game");
    m_f->open();
}

// $game is the fixture's game (with its separator); $games the folder of the
// others, $relgames the same relative to the program's folder; $long a
// directory too long for record 1.
QString TestGameChange::expand(QString text) const
{
    // $games must be replaced before $game, which is its beginning: the other way round,
    // "$games/Other" would become the fixture's directory followed by "s/Other".
    text.replace(QLatin1String("$relgames"), QDir(m_f->appDir()).relativeFilePath(m_games->path()));
    text.replace(QLatin1String("$games"), m_games->path());
    text.replace(QLatin1String("$game"), m_f->gameDir());
    // 130 characters alone are more than the 124 bytes a record can hold, wherever the temporary
    // folder lies.
    text.replace(QLatin1String("$long"), m_games->path() + QLatin1Char('/') + QString(130, QLatin1Char('x')));
    return text;
}

void TestGameChange::changeDir_data()
{
    QTest::addColumn<QStringList>("answers");    // typed then Ok, or "cancel"
    QTest::addColumn<QStringList>("transcript"); // after the Options window
    QTest::addColumn<QString>("carmaDir");
    QTest::addColumn<QString>("record1");        // "deleted" when the file is gone
    QTest::addColumn<QString>("listed");         // the main window's directory list

    const QString notFound = QStringLiteral("message: Carmageddon not found at path.");
    const QString window = QStringLiteral("window: CarmaPath");
    QTest::newRow("Cancel changes nothing") << QStringList{"cancel"} << QStringList{window} << "$game" << "$game"
                                            << "$game/data/pixelmap";
    QTest::newRow("a game found: stored with its separator, listed")
        << QStringList{"$games/Other"} << QStringList{window} << "$games/Other/" << "$games/Other/" << "$games/Other/data/pixelmap";
    QTest::newRow("typed relative: taken from the program's folder, as a stored one is")
        << QStringList{"$relgames/Other"} << QStringList{window} << "$games/Other/" << "$games/Other/" << "$games/Other/data/pixelmap";
    QTest::newRow("a game without its pixelmap folder gets one, and says so")
        << QStringList{"$games/Bare/"}
        << QStringList{window, "message: $games/Bare/ has no data/pixelmap folder for the game's PIX files, so it was made:\n"
                               "$games/Bare/DATA/PIXELMAP"}
        << "$games/Bare/" << "$games/Bare/" << "$games/Bare/DATA/PIXELMAP";
    QTest::newRow("a game without a data folder: said, the list stays")
        << QStringList{"$games/NoData"}
        << QStringList{window, "stop: $games/NoData/ has no data/pixelmap folder for the game's PIX files, and it could not be made:\n"
                               "$games/NoData/DATA: the game's DATA folder does not exist.\n\nThe file list stays where it was."}
        << "$games/NoData/" << "$games/NoData/" << "$game/data/pixelmap";
    // The record is written before the game is looked for, while the directory in memory changes
    // only once it is found. After "$games/Missing" and Cancel, the file therefore holds the
    // missing folder and memory still holds the old one.
    QTest::newRow("a failed test asks again; Cancel keeps the directory written last")
        << QStringList{"$games/Missing", "cancel"} << QStringList{window, notFound, window} << "$game" << "$games/Missing/"
        << "$game/data/pixelmap";
    QTest::newRow("a folder without the game, then one with it")
        << QStringList{"$games/Empty", "$games/Other/"} << QStringList{window, notFound, window} << "$games/Other/"
        << "$games/Other/" << "$games/Other/data/pixelmap";
    // The new directory stays in use in memory even though it could not be stored, but the list
    // does not move to it.
    QTest::newRow("a directory too long for the file: reported, file deleted")
        << QStringList{"$long"} << QStringList{window, "message: An Error has been reported.\nThe error message reported was:\n"}
        << "$long/" << "deleted" << "$game/data/pixelmap";
}

void TestGameChange::changeDir()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, transcript);
    QFETCH(QString, carmaDir);
    QFETCH(QString, record1);
    QFETCH(QString, listed);
    const QString configPath = m_f->state().configPath();
    // Taken after the main window has opened and before the click, so later differences come from
    // the change of directory alone.
    const QByteArray before = readFileOrFail(configPath);
    QStringList proposals;

    // The first click opens the game-location window, whose steps run before the second click
    // closes Options. Cancelling Options is what should leave the settings after record 1
    // untouched.
    QList<Step> steps{[](QWidget* options) {
        clickButtonIn(options, "Command1");
        clickButtonIn(options, "CancelButton");
    }};
    for (const QString& answer : answers) {
        steps.append([&, answer](QWidget* window) {
            auto* text1 = window->findChild<QLineEdit*>(QStringLiteral("Text1"));
            // Text that is not fully selected is recorded as a marker, so one comparison at the
            // end checks both the proposal and its selection.
            proposals << (text1->selectedText() == text1->text() ? text1->text() : QStringLiteral("(not selected)"));
            if (answer == QLatin1String("cancel")) {
                clickButtonIn(window, "Command2");
                return;
            }
            text1->setText(expand(answer));
            clickButtonIn(window, "Command1");
        });
        // Closes the message that may follow an answer. When none follows the last answer, this
        // step is left over, so the test compares transcripts and does not ask whether all steps
        // were taken.
        steps.append(press(QMessageBox::Ok));
    }
    ModalScript script(steps);
    QTest::mouseClick(m_f->child<QPushButton>("OptionsButton"), Qt::LeftButton);

    QStringList seen = script.transcript;
    // takeFirst() needs an entry to take, so an empty transcript has to fail here first.
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.takeFirst(), QStringLiteral("window: Options"));
    // The unexpected error's own description varies with the system.
    for (QString& line : seen) {
        // Keeps the first two lines and puts back the line break after them, which gives exactly
        // the text in the row.
        if (line.startsWith(QLatin1String("message: An Error")))
            line = line.section(QLatin1Char('\n'), 0, 1) + QLatin1Char('\n');
    }
    // On Windows this turns every slash in the line, so "data/pixelmap" inside a message is
    // expected with a backslash too.
    for (QString& line : transcript)
        line = QDir::toNativeSeparators(expand(line));
    QCOMPARE(seen, transcript);
    // Every opening proposes the directory in use, selected.
    QCOMPARE(proposals, QStringList(answers.size(), QDir::toNativeSeparators(m_f->gameDir())));
    QCOMPARE(m_f->state().carmaDir(), QDir::toNativeSeparators(expand(carmaDir)));
    if (record1 == QLatin1String("deleted")) {
        QVERIFY(!QFile::exists(configPath));
    } else {
        const QByteArray after = readFileOrFail(configPath);
        // A directory left as it was is not written again: its record stays as stored.
        const QString written = QDir::toNativeSeparators(expand(record1));
        // Holds for the Cancel row only, where the old bytes are compared as they were and not
        // rebuilt.
        const bool unchanged = written == QDir::toNativeSeparators(m_f->gameDir());
        QCOMPARE(after.left(128), unchanged ? before.left(128) : taggedTextRecord(written));
        QCOMPARE(after.mid(128), before.mid(128)); // the settings are not written
    }
    // The fixture's directory ends with a separator, so "$game/data/pixelmap" expands with two in
    // a row; cleanPath() makes them one, as the list shows it.
    QCOMPARE(m_f->child<DirList>("Dir1")->path(), QDir::toNativeSeparators(QDir::cleanPath(expand(listed))));
}

QTEST_MAIN(TestGameChange)
#include "tst_gamechange.moc"
