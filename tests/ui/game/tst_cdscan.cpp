/*
 * Drives the game-location window through its Use CD and Browse buttons, then checks what it
 * answers, which windows appear on the way and whether it stays open. Data rows hold the drives or
 * folders, the replies and the expected results, with placeholders that are expanded once the
 * temporary folders exist. pressInWindow() puts the button press ahead of the replies in a
 * ModalScript, runs the window modally and returns an Outcome to compare. The focus test builds
 * its own script because it has to act between two presses. The CD drive provider is shared by the
 * tests, so it is set before a window opens and reset after each run.
 */
#include "ModalScript.h"

#include "ui/game/GameLocationDialog.h"
#include "core/game/CdDrives.h"
#include "ui/common/AppState.h"
#include "ui/common/FileLists.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

struct Outcome {
    // Windows and messages in the order they appeared, with "steps left over" added at the end
    // when some replies were not used.
    QStringList transcript;
    // Taken after the button's click and before the window is cancelled, so it tells what the
    // button did and not how the window ended.
    bool stayedOpen = false;
    // Without a value when the window was cancelled, which includes the case where pressInWindow()
    // did so itself.
    std::optional<QString> answer;
};

// Opens the game-location window as its callers do, presses `button` in it and runs `answers` for the windows that
// follow; the window is cancelled when the button leaves it open.
Outcome pressInWindow(AppState& state, const char* button, QList<Step> answers, const std::function<void(QWidget*)>& before = {},
                      const std::function<void(QWidget*)>& after = {})
{
    Outcome outcome;
    GameLocationDialog window(state.proposedDir);
    // The game-location window is the first to appear, so its step goes in front of the replies.
    // The list is a copy, so the caller's own stays unchanged. The step refers to locals of this
    // function, which live until exec() has returned.
    answers.prepend([&, button](QWidget* carmaPath) {
        if (before)
            before(carmaPath);
        clickButtonIn(carmaPath, button);
        // Has to be read before the Command2 click below, which closes the window and would make
        // each outcome look the same.
        outcome.stayedOpen = carmaPath->isVisible();
        if (after && outcome.stayedOpen)
            after(carmaPath);
        if (outcome.stayedOpen)
            clickButtonIn(carmaPath, "Command2");
    });
    ModalScript script(answers);
    window.exec();
    outcome.answer = window.answer();
    outcome.transcript = script.transcript;
    // A QVERIFY cannot be used here, as it returns without a value and this function has one to
    // return. The extra entry makes the caller's transcript comparison fail instead.
    if (!script.allStepsTaken())
        outcome.transcript << QStringLiteral("steps left over");
    return outcome;
}

} // namespace

// Qt Test finds the tests as private slots and runs each one once for every row of the slot with
// the same name and the ending _data.
class TestCdScan : public QObject {
    Q_OBJECT

private slots:
    // Runs after each row, so a drive list set by one row does not reach the next, even when a
    // check failed and left the test early.
    void cleanup() { setCdDriveProvider({}); }
    void useCd_data();
    void useCd();
    void useCdKeepsTheFocus_data();
    void useCdKeepsTheFocus();
    void browse_data();
    void browse();
};

void TestCdScan::useCd_data()
{
    QTest::addColumn<QStringList>("drives");  // "disc": CARMA.EXE in its root; "lower": carma.exe; "empty": nothing
    QTest::addColumn<QStringList>("answers"); // yes, no, ok, cancel, or insert (the disc goes in, then OK)
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<QString>("chosenRoot");  // "$1/" for the first drive's root; empty for none

    // The number in $1 or $2 counts drives from one, in the order in which the provider lists
    // them.
    const QString q1 = QStringLiteral("question: CD-ROM found at Drive $1, is this correct?");
    const QString q2 = QStringLiteral("question: CD-ROM found at Drive $2, is this correct?");
    const QString none = QStringLiteral("message: Error Finding CD-ROM drive!");
    const QString insert = QStringLiteral("ok-cancel: Please Insert the Carmageddon CD!");
    const QString window = QStringLiteral("window: CarmaPath");
    QTest::newRow("no CD-ROM drive: the window stays") << QStringList{} << QStringList{"ok"} << QStringList{window, none}
                                                       << "";
    QTest::newRow("two drives: No for the first, Yes for the second") << QStringList{"disc", "disc"} << QStringList{"no", "yes"}
                                                                      << QStringList{window, q1, q2} << "$2/";
    // The last "ok" is for the error message, not for a drive: two questions take the two "no"
    // replies, then the message takes the third.
    QTest::newRow("No for every drive: the window stays") << QStringList{"disc", "disc"} << QStringList{"no", "no", "ok"}
                                                          << QStringList{window, q1, q2, none} << "";
    QTest::newRow("Yes for the first drive, the game's name in lower case") << QStringList{"lower", "disc"} << QStringList{"yes"}
                                                                            << QStringList{window, q1} << "$1/";
    // Traced: "yes" accepts the drive, the first request gets "ok" with the drive still empty and
    // so comes up again, and "insert" writes CARMA.EXE before its OK, which ends the requests.
    // This is why the request stands twice in the transcript.
    QTest::newRow("an empty drive is asked about until the disc is in")
        << QStringList{"empty"} << QStringList{"yes", "ok", "insert"} << QStringList{window, q1, insert, insert} << "$1/";
    QTest::newRow("giving up the request goes back to the window")
        << QStringList{"empty"} << QStringList{"yes", "ok", "cancel"} << QStringList{window, q1, insert, insert} << "";
}

void TestCdScan::useCd()
{
    QFETCH(QStringList, drives);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, transcript);
    QFETCH(QString, chosenRoot);
    QTemporaryDir mounts;
    QList<CdDrive> given;
    // Each drive is a folder of its own, cd1, cd2 and so on, inside the temporary folder, so no
    // real drive is needed.
    for (qsizetype i = 0; i < drives.size(); ++i) {
        const QString point = mounts.filePath(QStringLiteral("cd%1").arg(i + 1));
        QVERIFY(QDir().mkpath(point));
        if (drives[i] != QLatin1String("empty"))
            writeFileOrFail(point + (drives[i] == QLatin1String("lower") ? "/carma.exe" : "/CARMA.EXE"), "MZ");
        // The name is the bare folder and the root is the same with a slash at its end, so file
        // names can be appended to the root directly.
        given.append({point, point + QLatin1Char('/')});
    }
    // The list is captured by value because the provider stays set until cleanup(), after this
    // function's locals are gone.
    setCdDriveProvider([given] { return given; });
    // Turns "$1/" into the first drive's root and a "$1" without a slash into its name. With two
    // drives, "$2/" becomes the path of cd2 with its slash, while "$2, is this correct?" gets the
    // path without one.
    const auto expand = [&](QString text) {
        for (qsizetype i = 0; i < given.size(); ++i)
            text.replace(QStringLiteral("$%1/").arg(i + 1), given[i].root).replace(QStringLiteral("$%1").arg(i + 1), given[i].name);
        return text;
    };

    QList<Step> steps;
    for (const QString& answer : answers) {
        // The disc goes into the first drive whatever the row says, so "insert" only suits rows
        // that ask about that drive.
        if (answer == QLatin1String("insert"))
            steps.append(press(QMessageBox::Ok, [&] { writeFileOrFail(given[0].root + "CARMA.EXE", "MZ"); }));
        else
            steps.append(press(answer == QLatin1String("yes")  ? QMessageBox::Yes
                               : answer == QLatin1String("no") ? QMessageBox::No
                               : answer == QLatin1String("ok") ? QMessageBox::Ok
                                                               : QMessageBox::Cancel));
    }
    AppState state;
    // A path that no drive has, so the last check can tell whether the window changed the stored
    // directory by itself.
    state.carmaDir() = QStringLiteral("/stored/game/");
    const Outcome outcome = pressInWindow(state, "Command4", steps);

    QStringList expected;
    for (const QString& line : transcript)
        expected << expand(line);
    QCOMPARE(outcome.transcript, expected);
    // An empty chosenRoot stands for no answer at all, not for an answer with empty text. The same
    // column gives the expected window state, since a chosen drive closes the window and anything
    // else leaves it open.
    QCOMPARE(outcome.answer, chosenRoot.isEmpty() ? std::nullopt : std::optional<QString>(expand(chosenRoot)));
    QCOMPARE(outcome.stayedOpen, chosenRoot.isEmpty());
    QCOMPARE(state.carmaDir(), QStringLiteral("/stored/game/")); // the caller takes the answer
}

void TestCdScan::useCdKeepsTheFocus_data()
{
    QTest::addColumn<bool>("byKey"); // Alt+U, else a click
    QTest::newRow("Alt+U") << true;
    QTest::newRow("a click") << false;
}

// With no drive found the window stays, its focus on Use CD however it was
// pressed: the next Enter presses Use CD again and does not take the text.
void TestCdScan::useCdKeepsTheFocus()
{
    QFETCH(bool, byKey);
    setCdDriveProvider([] { return QList<CdDrive>{}; });
    AppState state;
    GameLocationDialog window(state.proposedDir);
    // Counts the error messages that have been closed, so the window's step can wait for each one
    // before it goes on.
    int answered = 0;
    QString focusAfter;
    bool openAfterEnter = false;
    ModalScript script({
        [&](QWidget* carmaPath) {
            // The focus starts in the text entry, so finding it on Command4 later proves that the
            // press moved it. The text gives Enter something to take if it should go to the wrong
            // button.
            auto* text = carmaPath->findChild<QLineEdit*>(QStringLiteral("Text1"));
            text->setText(QStringLiteral("typed"));
            text->setFocus();
            if (byKey)
                QTest::keyClick(text, Qt::Key_U, Qt::AltModifier);
            else
                clickButtonIn(carmaPath, "Command4");
            // Runs the event loop until the first message is closed; without the wait, the focus
            // could be read while that message is still open.
            QTRY_COMPARE(answered, 1);
            focusAfter = carmaPath->focusWidget() ? carmaPath->focusWidget()->objectName() : QString();
            QTest::keyClick(carmaPath->focusWidget(), Qt::Key_Return);
            // A second message shows that Enter pressed Use CD again. Had Enter taken the text,
            // the count would stay at one.
            QTRY_COMPARE(answered, 2);
            openAfterEnter = carmaPath->isVisible();
            if (openAfterEnter)
                clickButtonIn(carmaPath, "Command2");
        },
        press(QMessageBox::Ok, [&] { ++answered; }),
        press(QMessageBox::Ok, [&] { ++answered; }),
    });
    window.exec();
    QCOMPARE(focusAfter, QStringLiteral("Command4"));
    QVERIFY(openAfterEnter);
    QCOMPARE(script.transcript, (QStringList{"window: CarmaPath", "message: Error Finding CD-ROM drive!",
                                             "message: Error Finding CD-ROM drive!"}));
    QCOMPARE(window.answer(), std::nullopt);
}

void TestCdScan::browse_data()
{
    QTest::addColumn<QString>("typed");       // $a and $b are two folders
    QTest::addColumn<QString>("choose");      // the folder confirmed in the chooser, or "" for its Cancel
    QTest::addColumn<QString>("startsAt");    // "current" for the process's current directory
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<QString>("stored");      // the game path in use while the window is open

    QTest::newRow("a folder confirmed: the entry shows it, as listed")
        << "$a" << "$b" << "$a" << "$b" << "";
    QTest::newRow("typed with a separator, the same folder confirmed") << "$a/" << "$a" << "$a" << "$a" << "";
    QTest::newRow("Cancel: the entry shows what the caller proposed, here nothing") << "$a" << "" << "$a" << "" << "";
    QTest::newRow("not a folder: the chooser starts in the current directory") << "$a/missing" << "$b" << "current" << "$b" << "";
    // The entry ends up empty although a game path is in use: the proposal and the game path are
    // separate values, and only the game path is set here.
    QTest::newRow("Cancel with a game path in use: the path stays as it was") << "$a" << "" << "$a" << "" << "$b/";
    QTest::newRow("a folder confirmed: the path in use waits for the window's Ok") << "$a" << "$a" << "$a" << "$a" << "$b/";
}

void TestCdScan::browse()
{
    QFETCH(QString, typed);
    QFETCH(QString, choose);
    QFETCH(QString, startsAt);
    QFETCH(QString, textAfter);
    QFETCH(QString, stored);
    QTemporaryDir folders;
    QVERIFY(QDir(folders.path()).mkpath(QStringLiteral("a")) && QDir(folders.path()).mkpath(QStringLiteral("b")));
    // Works on a copy and returns one, so the row's own text keeps its placeholders and can be
    // expanded again.
    const auto expand = [&](QString text) {
        text.replace(QLatin1String("$a"), folders.filePath(QStringLiteral("a")));
        return text.replace(QLatin1String("$b"), folders.filePath(QStringLiteral("b")));
    };
    AppState state;
    state.carmaDir() = expand(stored);
    QString chooserStart;
    QString chooserTitle;
    QString shownAfter;
    QString selectedAfter;

    Step chooser = [&](QWidget* window) {
        chooserTitle = window->windowTitle();
        auto* dir1 = window->findChild<DirList*>(QStringLiteral("Dir1"));
        // Read before setPath() below replaces it, as this is the folder the chooser opened with.
        chooserStart = dir1->path();
        if (choose.isEmpty()) {
            clickButtonIn(window, "Command1");
            return;
        }
        dir1->setPath(expand(choose));
        clickButtonIn(window, "ExportSetButton");
    };
    const Outcome outcome = pressInWindow(
        state, "Command5", {chooser},
        [&](QWidget* carmaPath) { QTest::keyClicks(carmaPath->findChild<QLineEdit*>(QStringLiteral("Text1")), expand(typed)); },
        [&](QWidget* carmaPath) {
            auto* text1 = carmaPath->findChild<QLineEdit*>(QStringLiteral("Text1"));
            shownAfter = text1->text();
            selectedAfter = text1->selectedText();
        });

    // The game-location window stays open after Browse: the user still confirms there.
    QVERIFY(outcome.stayedOpen);
    // The chooser enters the transcript as "ExportSet", which is not its title, so the title is
    // checked separately.
    QCOMPARE(outcome.transcript, (QStringList{"window: CarmaPath", "window: ExportSet"}));
    QCOMPARE(chooserTitle, QStringLiteral("Select Your Carmageddon Directory"));
    QCOMPARE(chooserStart, QDir::toNativeSeparators(startsAt == QLatin1String("current") ? QDir::currentPath() : expand(startsAt)));
    QCOMPARE(state.carmaDir(), expand(stored));
    QCOMPARE(outcome.answer, std::nullopt); // the window was cancelled after Browse
    // The window was given state.proposedDir and nothing else of the state, so a change seen here
    // was written through that argument. After Cancel it is empty again and the typed text is
    // gone.
    QCOMPARE(state.proposedDir, QDir::toNativeSeparators(expand(textAfter)));
    QCOMPARE(shownAfter, state.proposedDir);
    // The whole text is selected, so typing replaces it.
    QCOMPARE(selectedAfter, state.proposedDir);
}

QTEST_MAIN(TestCdScan)
#include "tst_cdscan.moc"
