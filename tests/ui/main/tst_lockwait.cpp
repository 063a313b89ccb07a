/*
 * Checks what the main window does when a PIX file it is about to rewrite is locked. The test
 * takes the lock itself, starts one of four rewrites through the user interface, and waits for the
 * window named LockWait. From there it either presses Cancel and expects the old bytes, or
 * releases the lock and expects the new ones. Since the windows are modal and open one from
 * another, the handler for each is registered before the click that leads to it, and the handlers
 * share the lock and the name of the window seen through captured references.
 */
#include "MainWindowFixture.h"
#include "ModalDriver.h"

#include "core/exchange/FileLock.h"
#include "core/exchange/RewriteTarget.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"
#include "core/pix/PixLayout.h"
#include "ui/common/FileLists.h"
#include "ui/main/FrameCombo.h"
#include "ui/main/ImageView.h"
#include "support/Fixtures.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace quill;
using namespace quill::test;

class TestLockWait : public QObject {
    Q_OBJECT
private slots:
    void busyFileWaitsForTheUser_data();
    void busyFileWaitsForTheUser();
};

void TestLockWait::busyFileWaitsForTheUser_data()
{
    QTest::addColumn<QString>("action"); // what rewrites the file
    QTest::addColumn<bool>("freed");
    // Each pair gives two rows, eight in all. The second string does double duty: it selects the
    // steps in the test and is the key to the expected file contents.
    const std::pair<const char*, const char*> actions[] = {
        {"restore", "RestoreButton"},
        {"frame removed", "RemoveFrameItem"},
        {"frame imported", "ImportButton"},
        {"new file over it", "NewPixItem"},
    };
    for (const auto& [what, action] : actions) {
        QTest::addRow("%s, the user cancels the wait", what) << action << false;
        QTest::addRow("%s, the other program lets go", what) << action << true;
    }
}

namespace {

// The waiting time is counted in polls of kPollMs, not measured by a clock, so a slow run can take
// longer than kGiveUpMs.
constexpr int kPollMs = 10;
constexpr int kGiveUpMs = 10000;

// The pop-up menu's item, chosen with the mouse as the user does.
void chooseItem(MainWindowFixture& f, const char* item)
{
    // The menu may open only after the click has returned, so its visibility is awaited before its
    // geometry is used. actionGeometry() is in the menu's own coordinates, as the second click
    // needs.
    QTest::mouseClick(f.child<StretchImage>("StretchImage"), Qt::RightButton, {}, QPoint(2, 2));
    auto* menu = f.child<QMenu>("ImageOps");
    QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    QAction* action = menu->findChild<QAction*>(QLatin1String(item));
    QVERIFY(action && action->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// The click goes to the viewport because visualItemRect() is given in viewport coordinates.
void clickListed(FileList* list, const QString& name)
{
    const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), qPrintable(name));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
}

// The next message box, answered Ok, whichever windows come and go before
// it: after the wait the Import window is the modal one again for a moment.
void answerNextBox(int waited = 0)
{
    // Each poll is a fresh single-shot timer, so it also fires inside the event loop of a modal
    // window. Any other modal window makes the cast give null and the polling goes on; once a box
    // is answered it stops, so one call answers one box. Giving up only prints a warning.
    QTimer::singleShot(kPollMs, [waited] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible())
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        else if (waited < kGiveUpMs)
            answerNextBox(waited + kPollMs);
        else
            qWarning("no message box opened within %d ms", kGiveUpMs);
    });
}

// Keeps the order of the frames in the file, so the first name is the one expected at index 0 of
// the combo box.
QStringList frameNames(const QByteArray& file)
{
    QStringList names;
    for (const FrameLocation& frame : indexFrames(file).frames)
        names.append(QString::fromLatin1(frame.name));
    return names;
}

} // namespace

// A rewrite of a file another program holds the lock on: the window shows
// its wait at once instead of sleeping on the lock, then either stops on
// Cancel (nothing changed) or goes on by itself once the lock is free.
void TestLockWait::busyFileWaitsForTheUser()
{
    QFETCH(QString, action);
    QFETCH(bool, freed);
    MainWindowFixture f;
    const PixFrame road = patternFrame("ROAD.PIX", 16, 8);
    f.addPix(QStringLiteral("ROADS.PIX"), {road, patternFrame("ODD.PIX", 13, 7, 1)});
    const QString pix = f.pixelmap() + QStringLiteral("ROADS.PIX");
    const QByteArray before = readFileOrFail(pix);
    // A picture of the second frame's size in the game's own colours: the
    // import and the new file take it without a question.
    QTemporaryDir pictures;
    const IndexedImage picture = patternImage(13, 7, 9);
    writeFileOrFail(pictures.filePath(QStringLiteral("NEWODD.BMP")),
                    encodeBmp(picture, loadGamePalette(f.gameDir(), PaletteKind::Default).colourTable()));
    // The backup holds one frame found nowhere else in the test, so restored contents cannot be
    // mistaken for the original. It is written to disk only for the restore rows.
    const QByteArray backup = encodePix({patternFrame("OLD.PIX", 9, 5, 2)});
    const bool restore = action == QLatin1String("RestoreButton");
    if (restore)
        writeFileOrFail(f.pixelmap() + QStringLiteral("ROADS.BAK"), backup);
    // The file starts as ROAD.PIX and ODD.PIX, with the second frame chosen. Removing leaves
    // ROAD.PIX alone, importing swaps the picture but keeps the name ODD.PIX, and the new file
    // holds a single frame named after NEWODD.BMP.
    const QHash<QString, QByteArray> after{
        {QStringLiteral("RestoreButton"), backup},
        {QStringLiteral("RemoveFrameItem"), encodePix({road})},
        {QStringLiteral("ImportButton"), encodePix({road, PixFrame{"ODD.PIX", picture}})},
        {QStringLiteral("NewPixItem"), encodePix({PixFrame{"NEWODD.PIX", picture}})},
    };
    f.open();
    f.clickFile(QStringLiteral("ROADS.PIX"));
    f.chooseEntry(1);

    const Result<RewriteTarget> target = rewriteTarget(pix);
    QVERIFY2(target, qPrintable(target.error()));
    // An optional lets the wait handler release the lock early: reset() destroys the FileLock.
    // Otherwise it stays held until the test ends, which the Cancel rows rely on.
    std::optional<FileLock> held;
    {
        Result<FileLock> taken = FileLock::acquire(target->lock, pix, std::chrono::milliseconds(0));
        QVERIFY2(taken, qPrintable(taken.error()));
        held.emplace(std::move(taken).value());
    }

    QString waitShown;
    // Runs while the rewrite is still waiting. It captures held and waitShown by reference, so
    // both have to outlive every window the test opens.
    const auto atWait = [&](QWidget* window) {
        waitShown = window->objectName();
        if (waitShown != QLatin1String("LockWait")) {
            window->close(); // a message in its place: the check below says so
            return;
        }
        // Only the lock is let go here and the window is left untouched, so the rewrite has to
        // notice by itself and carry on.
        if (freed) {
            held.reset();
            return;
        }
        auto* cancel = window->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QTest::mouseClick(cancel, Qt::LeftButton);
    };
    if (action == QLatin1String("ImportButton")) {
        // The Import window stays open after the import, so its own Cancel button is pressed last,
        // in both outcomes. That closes the window and is separate from cancelling the wait.
        onNextModal([&](QWidget* import) {
            import->findChild<DirList*>(QStringLiteral("Dir1"))->setPath(pictures.path());
            clickListed(import->findChild<FileList*>(QStringLiteral("File1")), QStringLiteral("NEWODD.BMP"));
            onNextModal(atWait);
            if (freed)
                answerNextBox(); // "Frame successfully imported."
            clickButton(import, "ImportButton");
            clickButton(import, "CancelButton");
        });
        QTest::mouseClick(f.child<QPushButton>("ImportButton"), Qt::LeftButton);
    } else if (action == QLatin1String("NewPixItem")) {
        // Three windows come before the wait: the picture chooser, the naming window and the
        // question about overwriting. atWait is registered from within the answer to that
        // question, as the question would otherwise be the next modal window.
        onNextModal([&](QWidget* chooser) {
            onNextModal([&](QWidget* naming) {
                QCOMPARE(naming->objectName(), QStringLiteral("NewPixChooser"));
                answerNextMessage(QMessageBox::Yes, nullptr, [&] { onNextModal(atWait); }); // "... exists already."
                naming->findChild<QLineEdit*>(QStringLiteral("FileName"))->setText(pix);
                clickButton(naming, "OkButton");
            });
            chooser->findChild<QLineEdit*>(QStringLiteral("FileName"))->setText(pictures.filePath(QStringLiteral("NEWODD.BMP")));
            clickButton(chooser, "OkButton");
        });
        chooseItem(f, "NewPixItem");
    } else {
        // Restoring and removing both ask for a Yes first, and the wait follows that answer.
        answerNextMessage(QMessageBox::Yes, nullptr, [&] { onNextModal(atWait); });
        if (restore)
            QTest::mouseClick(f.child<QPushButton>("RestoreButton"), Qt::LeftButton);
        else
            chooseItem(f, "RemoveFrameItem");
    }

    QTRY_COMPARE(waitShown, QStringLiteral("LockWait"));
    // The files are read only after the last modal window has gone, when the action has either
    // stopped or finished.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    if (!freed) {
        QCOMPARE(readFileOrFail(pix), before);
        // ROADS.BAK must be as it was before the action: still there for a cancelled restore, and
        // not created by any other cancelled rewrite.
        QCOMPARE(QFile::exists(f.pixelmap() + QStringLiteral("ROADS.BAK")), restore);
        return;
    }
    QTRY_COMPARE(readFileOrFail(pix), after.value(action));
    auto* frames = f.child<FrameCombo>("Combo1");
    // The window must also have reloaded the file. After a restore the first entry is OLD.PIX and
    // after a new file NEWODD.PIX, while removing or importing the second frame leaves ROAD.PIX
    // first.
    QTRY_COMPARE(frames->itemText(0), frameNames(after.value(action)).first());
}

QTEST_MAIN(TestLockWait)
#include "tst_lockwait.moc"
