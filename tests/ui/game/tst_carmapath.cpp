/*
 * Checks the modal window that asks for the game's directory: the answer it gives for each way of
 * confirming or leaving it, what it shows on opening, and how its controls look, lie and react.
 * Tests of behaviour go through runWindow, which opens the window, runs a callback on it and hands
 * back a Run. The callbacks only act and record into captured variables, and the checks follow
 * once the window has closed. The layout tests build the window directly and never enter its modal
 * loop. A message box has to have its answer queued before the action that raises it.
 */
#include "ui/game/GameLocationDialog.h"

#include "ui/common/AppState.h"
#include "core/game/CdDrives.h"
#include "ui/common/Twips.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace quill;

namespace {

// The ways to accept and to leave the window. They serve as table columns, so that one test body
// covers every route.
enum class Confirm { OkButton, EnterKey };
enum class Dismiss { CancelButton, EscapeKey, CloseWindow };

// The outcome of one modal run. The initial code of -2 is neither a dialog result (0 or 1) nor the
// -1 used for a forced end. An empty answer means the window was left without one, which is not
// the same as an accepted empty string.
struct Run {
    int code = -2;          // what exec() returned; -1 when the watchdog had to end it
    bool found = false;     // the window was the active modal widget when it came up
    std::optional<QString> answer;
};

// Opens the window modally, as the program does, and runs `act` on it once it
// is up. A window that `act` leaves open is ended by a watchdog, so a fault
// fails the test instead of hanging it.
Run runWindow(AppState& state, const std::function<void(GameLocationDialog&)>& act)
{
    Run run;
    GameLocationDialog window(state.proposedDir);
    // Queued before exec(), which blocks; the shot fires once the window's own event loop is
    // running. If some other kind of window is on top, `act` is skipped and `found` stays false.
    QTimer::singleShot(0, &window, [&] {
        auto* modal = qobject_cast<GameLocationDialog*>(QApplication::activeModalWidget());
        run.found = modal == &window;
        if (modal)
            act(*modal);
    });
    // The window is the timer's context object, so the shot is dropped when the window is
    // destroyed and cannot touch it after an early return.
    QTimer::singleShot(5000, &window, [&] {
        if (window.isVisible())
            window.done(-1);
    });
    run.code = window.exec();
    // exec() only hides the window, so its answer can still be read here.
    run.answer = window.answer();
    return run;
}

// Searches all descendants by object name. The result is null unless both the name and the type
// match.
template <typename T>
T* child(QWidget& window, const char* name)
{
    return window.findChild<T*>(QString::fromLatin1(name));
}

void confirm(GameLocationDialog& window, Confirm how)
{
    // Enter is sent to the entry box, not to the button, so that the window's own handling of the
    // key is what gets tested.
    if (how == Confirm::OkButton)
        QTest::mouseClick(child<QPushButton>(window, "Command1"), Qt::LeftButton);
    else
        QTest::keyClick(child<QLineEdit>(window, "Text1"), Qt::Key_Return);
}

void dismiss(GameLocationDialog& window, Dismiss how)
{
    switch (how) {
    case Dismiss::CancelButton:
        QTest::mouseClick(child<QPushButton>(window, "Command2"), Qt::LeftButton);
        break;
    case Dismiss::EscapeKey:
        QTest::keyClick(child<QLineEdit>(window, "Text1"), Qt::Key_Escape);
        break;
    // QDialog turns a close into a rejection, so this route should end with the same code as the
    // other two.
    case Dismiss::CloseWindow:
        window.close();
        break;
    }
}

// Keeps its initial values when no box is answered, so an empty text reads as "no message". It
// must outlive the queued shot, which holds a reference to it.
struct SeenMessage {
    QString text;
    int buttons = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers the next message box with its OK button, noting what it showed.
void answerNextMessage(SeenMessage& seen)
{
    // Only queues the answer, so call it before the action that opens the box: that action blocks
    // until the box is gone, and the box's event loop is what runs the shot. A window with another
    // object name is left alone.
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QLatin1String("QuillmarkMessage"))
            return;
        seen.text = box->text();
        seen.buttons = static_cast<int>(box->buttons().size());
        seen.icon = box->icon();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
}

} // namespace

// Lets the enums be stored in test table columns and fetched again. The macro has to stand at
// global scope, after the enums are defined and before their first use as a column.
Q_DECLARE_METATYPE(Confirm)
Q_DECLARE_METATYPE(Dismiss)

class TestCarmaPath : public QObject {
    Q_OBJECT

private slots:
    void okGivesTheTextAsTyped_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Confirm>("how");
        QTest::addColumn<QString>("expected");

        // Typing goes over the selected proposal, so the result is "/games/carma" and not
        // "/old/carma//games/carma".
        QTest::newRow("typing replaces the selected proposal, Ok")
            << "/old/carma/" << "/games/carma" << Confirm::OkButton << "/games/carma";
        QTest::newRow("no separator added, Enter") << "" << "/games/carma" << Confirm::EnterKey << "/games/carma";
        QTest::newRow("separator kept, Ok") << "" << "/games/carma/" << Confirm::OkButton << "/games/carma/";
        QTest::newRow("empty entry, Ok") << "" << "" << Confirm::OkButton << "";
        QTest::newRow("empty entry, Enter") << "" << "" << Confirm::EnterKey << "";
        // An empty `typed` sends no keys at all, so the proposal survives and becomes the answer.
        QTest::newRow("proposal confirmed untouched, Enter")
            << "D:\\CARMA\\" << "" << Confirm::EnterKey << "D:\\CARMA\\";
        QTest::newRow("spaces kept, Ok") << "" << " /my games/carma " << Confirm::OkButton << " /my games/carma ";
        // The answer must not be mistaken for a dismissal because of its wording; only the route
        // taken decides that.
        QTest::newRow("a folder named Cancel is a folder, Ok") << "" << "Cancel" << Confirm::OkButton << "Cancel";
    }
    void okGivesTheTextAsTyped()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, typed);
        QFETCH(Confirm, how);
        QFETCH(QString, expected);
        AppState state;
        state.proposedDir = proposed;
        state.carmaDir() = QStringLiteral("left over");
        // Starts at -1 so that the 0 expected below also proves that the callback ran.
        int returnPressed = -1;
        QString shownAfter;

        const Run run = runWindow(state, [&](GameLocationDialog& window) {
            auto* text1 = child<QLineEdit>(window, "Text1");
            // The spy lives only inside the callback, so its count is copied out before it goes.
            // It has to exist before the keys are sent.
            QSignalSpy spy(text1, &QLineEdit::returnPressed);
            QTest::keyClicks(text1, typed);
            confirm(window, how);
            returnPressed = static_cast<int>(spy.count());
            shownAfter = text1->text();
        });

        QVERIFY(run.found);
        QCOMPARE(run.code, int(QDialog::Accepted));
        QCOMPARE(run.answer, std::optional<QString>(expected));
        QCOMPARE(state.carmaDir(), QStringLiteral("left over")); // the caller takes the answer, not the window
        QCOMPARE(returnPressed, 0); // Enter never reached the entry box
        QCOMPARE(shownAfter, expected);
        QCOMPARE(state.proposedDir, proposed);
    }

    void cancelGivesNoAnswer_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Dismiss>("how");

        QTest::newRow("Cancel button") << "/games/carma" << Dismiss::CancelButton;
        QTest::newRow("Escape in the entry box") << "/games/carma" << Dismiss::EscapeKey;
        QTest::newRow("Escape with an empty entry") << "" << Dismiss::EscapeKey;
        // The title bar offers no close button, but the window can still be asked to close, and
        // that must count as leaving without an answer.
        QTest::newRow("window closed") << "/games/carma" << Dismiss::CloseWindow;
    }
    void cancelGivesNoAnswer()
    {
        QFETCH(QString, typed);
        QFETCH(Dismiss, how);
        AppState state;
        state.carmaDir() = QStringLiteral("/was/here/");
        QString shownAfter;

        const Run run = runWindow(state, [&](GameLocationDialog& window) {
            auto* text1 = child<QLineEdit>(window, "Text1");
            QTest::keyClicks(text1, typed);
            dismiss(window, how);
            shownAfter = text1->text();
        });

        QVERIFY(run.found);
        QCOMPARE(run.code, int(QDialog::Rejected));
        // No value at all, unlike the empty string that an accepted empty entry gives. Callers
        // have to tell the two apart.
        QCOMPARE(run.answer, std::nullopt);
        QCOMPARE(state.carmaDir(), QStringLiteral("/was/here/"));
        QCOMPARE(shownAfter, typed); // Escape edited nothing
    }

    void activationShowsTheProposedDirSelected_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::newRow("browsed directory") << "/home/player/Carmageddon";
        QTest::newRow("drive root") << "E:\\";
        QTest::newRow("nothing proposed") << "";
    }
    void activationShowsTheProposedDirSelected()
    {
        QFETCH(QString, proposed);
        AppState state;
        state.proposedDir = proposed;
        QString shown;
        QString selected;
        // -1 is a real result here (nothing selected), so -2 marks a callback that never ran.
        int selectionStart = -2;
        bool entryHasFocus = false;

        runWindow(state, [&](GameLocationDialog& window) {
            auto* text1 = child<QLineEdit>(window, "Text1");
            shown = text1->text();
            selected = text1->selectedText();
            selectionStart = text1->selectionStart();
            // Asks the window which child holds its focus. Unlike hasFocus(), this does not depend
            // on the desktop having made the window active.
            entryHasFocus = window.focusWidget() == text1;
            dismiss(window, Dismiss::CancelButton);
        });

        QCOMPARE(shown, proposed);
        QCOMPARE(selected, proposed);
        // QLineEdit reports -1 when there is no selection, and an empty proposal leaves nothing to
        // select.
        QCOMPARE(selectionStart, proposed.isEmpty() ? -1 : 0);
        QVERIFY(entryHasFocus);
    }

    void typedTextDoesNotOutliveTheWindow()
    {
        AppState state;
        // Both windows are built from this one state, so text typed into the first would show up
        // in the second if it were written back to the proposal.
        state.proposedDir = QStringLiteral("/proposed/");
        runWindow(state, [](GameLocationDialog& window) {
            QTest::keyClicks(child<QLineEdit>(window, "Text1"), QStringLiteral("/typed/"));
            dismiss(window, Dismiss::EscapeKey);
        });
        QString shownNextTime;
        runWindow(state, [&](GameLocationDialog& window) {
            shownNextTime = child<QLineEdit>(window, "Text1")->text();
            dismiss(window, Dismiss::CancelButton);
        });
        QCOMPARE(shownNextTime, QStringLiteral("/proposed/"));
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption"); // empty for the entry box and the lines
        QTest::addColumn<bool>("enabled");

        QTest::newRow("Label4") << "Label4" << "Please enter the path where Carmageddon is stored on your computer:" << true;
        QTest::newRow("Text1") << "Text1" << "" << true;
        QTest::newRow("Command1") << "Command1" << "Ok" << true;
        QTest::newRow("Command2") << "Command2" << "Cancel" << true;
        QTest::newRow("Command5") << "Command5" << "&Browse..." << true;
        QTest::newRow("Line1") << "Line1" << "" << true;
        QTest::newRow("Line2") << "Line2" << "" << true;
        QTest::newRow("Label3") << "Label3"
                                << "Or, use one of these automatic functions (no computer knowledge needed):" << true;
        // The one control expected to be disabled; searchStaysDisabledAndExplains covers what its
        // handler does.
        QTest::newRow("Command3") << "Command3" << "&Search!" << false;
        QTest::newRow("Label1") << "Label1" << "(Finds Carmageddon for you.)" << true;
        QTest::newRow("Command4") << "Command4" << "&Use CD" << true;
        QTest::newRow("Label2") << "Label2"
                                << "(Use only if you have a Minimum/Medium install.  This disables Importing.)" << true;
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(bool, enabled);
        AppState state;
        GameLocationDialog window(state.proposedDir);
        window.show();

        QWidget* control = window.findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->isEnabled(), enabled);
        // A control's geometry is relative to its parent, so this comparison relies on the
        // controls being direct children of the window.
        QVERIFY(window.rect().contains(control->geometry()));
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            QCOMPARE(button->text(), caption);
            QVERIFY(button->autoDefault()); // Enter presses the button that has the focus
            QCOMPARE(button->isDefault(), name == QLatin1String("Command1"));
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            QCOMPARE(label->text(), caption);
            // The whole text fits in its place with the font actually found.
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(name));
        } else {
            // A QLabel is a QFrame as well, so the label branch has to come before this one, or
            // captions would go unchecked.
            QVERIFY(qobject_cast<QLineEdit*>(control) || qobject_cast<QFrame*>(control));
        }
        window.close();
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("focused"); // a button, or "window" for none of them
        QTest::addColumn<int>("code");        // what exec() returned; -1: the window stayed open
        QTest::addColumn<QString>("answer"); // empty for none
        QTest::addColumn<QString>("message");

        QTest::newRow("Ok") << "Command1" << int(QDialog::Accepted) << "/typed" << "";
        QTest::newRow("Cancel: no answer") << "Command2" << int(QDialog::Rejected) << "" << "";
        // The window stays open after the message, so the test ends it itself with -1.
        QTest::newRow("Use CD: the scan runs, the window stays") << "Command4" << -1 << "" << "Error Finding CD-ROM drive!";
        QTest::newRow("no button focused: Ok is the default") << "window" << int(QDialog::Accepted) << "/typed" << "";
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, focused);
        QFETCH(int, code);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        // With no drives reported, the scan gives the same message on every machine, whatever
        // drives it really has.
        setCdDriveProvider([] { return QList<CdDrive>{}; });
        AppState state;
        SeenMessage seen;
        bool stayedOpen = false;

        const Run run = runWindow(state, [&](GameLocationDialog& window) {
            QTest::keyClicks(child<QLineEdit>(window, "Text1"), QStringLiteral("/typed"));
            // Focusing the window itself leaves no button with the focus, so Enter falls to the
            // default one. The cast gives both branches a common pointer type.
            QWidget* target = focused == QLatin1String("window") ? static_cast<QWidget*>(&window)
                                                                  : child<QPushButton>(window, qPrintable(focused));
            target->setFocus();
            // Queued before the key press, since the box blocks that call until it has been
            // answered.
            if (!message.isEmpty())
                answerNextMessage(seen);
            QTest::keyClick(target, Qt::Key_Return);
            stayedOpen = window.isVisible();
            // Ends the run at once instead of waiting five seconds for the watchdog; both give the
            // same code.
            if (stayedOpen)
                window.done(-1);
        });
        // Reset ahead of the checks: a failing check returns from the test at once and would leave
        // the empty drive list in place for later ones.
        setCdDriveProvider({});

        QVERIFY(run.found);
        QCOMPARE(run.code, code);
        QCOMPARE(stayedOpen, code == -1);
        QCOMPARE(seen.text, message);
        // An empty column stands for no answer, so this table cannot express an accepted empty
        // entry; okGivesTheTextAsTyped covers that case.
        QCOMPARE(run.answer, answer.isEmpty() ? std::nullopt : std::optional<QString>(answer));
    }

    void fixedCentredModalWindow()
    {
        AppState state;
        // Never shown here, so everything checked below has to be settled by the constructor, the
        // position included.
        GameLocationDialog window(state.proposedDir);

        QCOMPARE(window.objectName(), QStringLiteral("CarmaPath"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Where is Carmageddon!?"));
        QCOMPARE(window.size(), QSize(px(6690), px(2910)));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QCOMPARE(window.windowModality(), Qt::ApplicationModal);
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)));
        const QRect screen = window.screen()->geometry();
        // The halves are taken separately, and the rounding has to match. For a screen 1366 wide
        // and a window 445 wide this gives 683 - 222 = 461, while halving the difference would
        // give 460. The screen's own origin counts on a desktop with several screens.
        QCOMPARE(window.pos(), QPoint(screen.x() + screen.width() / 2 - window.width() / 2,
                                      screen.y() + screen.height() / 2 - window.height() / 2));
        QCOMPARE(window.font().pointSize(), 8);
        // families() holds the names asked for, not the font found, so this also passes where that
        // font is not installed.
        QCOMPARE(window.font().families().value(0), QStringLiteral("MS Sans Serif"));
    }

    void placeOfTheControls()
    {
        AppState state;
        GameLocationDialog window(state.proposedDir);
        const auto at = [&](const char* name) { return child<QWidget>(window, name)->geometry(); };

        // Most places are checked relative to one another, which leaves room for small shifts.
        // QRect's bottom() and right() are the last row and column inside the rectangle, so these
        // strict comparisons forbid overlap but allow controls to touch.
        QVERIFY(at("Label4").bottom() < at("Text1").top());
        QVERIFY(at("Text1").width() > window.width() / 2);
        QVERIFY(at("Command1").left() > at("Text1").right());
        QVERIFY(at("Command1").top() < at("Text1").top());
        QVERIFY(at("Command1").right() >= window.width() - px(240));
        QCOMPARE(at("Command2").left(), at("Command1").left());
        QVERIFY(at("Command2").top() > at("Command1").bottom());
        QCOMPARE(at("Command5").right(), at("Text1").right());
        QVERIFY(at("Command5").top() > at("Text1").bottom());
        // The etched rule: grey directly above white, across the window.
        QCOMPARE(at("Line1"), QRect(0, px(1320), window.width(), 1));
        QCOMPARE(at("Line2"), QRect(0, px(1335), window.width(), 1));
        QVERIFY(at("Command5").bottom() < at("Line1").top());
        // Reads the colour from the palette role; no pixels are compared.
        QCOMPARE(child<QWidget>(window, "Line1")->palette().color(QPalette::Window), QColor(128, 128, 128));
        QCOMPARE(child<QWidget>(window, "Line2")->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(at("Label3").top() > at("Line2").bottom());
        QVERIFY(at("Command3").top() > at("Label3").bottom());
        QVERIFY(at("Command3").right() < at("Command4").left());
        QCOMPARE(at("Command3").top(), at("Command4").top());
        for (const auto& [button, note] : {std::pair{"Command3", "Label1"}, std::pair{"Command4", "Label2"}}) {
            QVERIFY(at(note).top() > at(button).bottom());
            // center() rounds to whole pixels, so two controls centred on one another can differ
            // by one when one width is odd and the other even.
            QVERIFY(qAbs(at(note).center().x() - at(button).center().x()) <= 1);
            QVERIFY(child<QLabel>(window, note)->alignment() & Qt::AlignHCenter);
        }
    }

    void searchStaysDisabledAndExplains()
    {
        AppState state;
        bool stayedOpen = false;
        SeenMessage seen;

        const Run run = runWindow(state, [&](GameLocationDialog& window) {
            auto* search = child<QPushButton>(window, "Command3");
            QTest::mouseClick(search, Qt::LeftButton); // disabled: nothing may happen
            // The window is still the active modal widget, so the click on the disabled button
            // raised no box.
            const bool quietWhileDisabled = QApplication::activeModalWidget() == &window;
            // Its handler, reached once the button is enabled by hand.
            search->setEnabled(true);
            // Queued only after the first click, so that this answer belongs to the second one.
            answerNextMessage(seen);
            QTest::mouseClick(search, Qt::LeftButton);
            stayedOpen = quietWhileDisabled && window.isVisible();
            dismiss(window, Dismiss::CancelButton);
        });

        QVERIFY(run.found);
        QVERIFY(stayedOpen);
        QCOMPARE(seen.text, QStringLiteral("This option is currently not available."));
        QCOMPARE(seen.buttons, 1);
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(run.answer, std::nullopt);
    }
};

QTEST_MAIN(TestCarmaPath)
#include "tst_carmapath.moc"
