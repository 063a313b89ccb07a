/*
 * Drives the editor window through saving and closing and compares the PIX file on disk with the
 * bytes it should hold. Each test makes its own file, opens one frame in the editor, paints with
 * mouse events and then saves or closes. The answers to the message boxes are queued before the
 * action that raises them, because a modal box holds up the test until it is answered. Afterwards
 * the texts of the boxes, the file, and in several tests the backup and the changed flag, tell
 * whether the right path was taken.
 */
#include "EditorFixture.h"

#include "ui/editor/EditorWidgets.h"
#include "core/pix/PixLayout.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

const QString kSaveChanges = QStringLiteral("Save Changes?");
const QString kNotice = QStringLiteral("This Editor is still under construction.  Future versions will have more of the "
                                       "options enabled and working.\n\nPlease ignore all of the bugs that you will "
                                       "find in this editor!");

using Button = QMessageBox::StandardButton;

// The first and last offsets where two files differ, or (-1, -1).
QPair<qsizetype, qsizetype> differingRange(const QByteArray& a, const QByteArray& b)
{
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    return {first, last};
}

void saveWithCtrlS(QWidget* window)
{
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
}

// How the closing test asks the editor to go away. SaveThenCloseItem chooses only SaveItem; the
// Yes given to the box after the save does the closing.
enum class CloseBy { CloseItem, TitleBar, SaveThenCloseItem };

} // namespace

// Lets the enum serve as a test data column. The macro specialises a Qt template, so it has to
// stand outside the namespace.
Q_DECLARE_METATYPE(CloseBy)

class TestEditorSave : public QObject {
    Q_OBJECT

private slots:
    void saveChangesOnlyTheFramePixels_data()
    {
        QTest::addColumn<int>("frame");
        QTest::newRow("first frame") << 0;
        QTest::newRow("later frame with a long name") << 1;
        QTest::newRow("last frame") << 2;
    }
    void saveChangesOnlyTheFramePixels()
    {
        QFETCH(int, frame);
        const PixFile pix;
        EditorHarness editor(pix.context(frame));
        auto* strip = editor.child<PaletteStrip>("Picture2");
        // The strip has 10 pixel cells filled column by column, eight to a column: (15, 15) is
        // column 1, row 1, so 1 * 8 + 1 = 9.
        QTest::mouseClick(strip, Qt::RightButton, {}, strip->contentsRect().topLeft() + QPoint(15, 15)); // entry 9
        editor.click(QPoint(2, 1));                   // entry 0, black
        editor.click(QPoint(4, 2), Qt::RightButton); // entry 9
        ModalAnswerer answers;
        // Yes confirms the save; No to the box that follows it keeps the window open, which is
        // checked below.
        answers.box(Button::Yes).box(Button::No);
        saveWithCtrlS(&editor.window());

        QCOMPARE(answers.texts(), (QStringList{kSure, kSaved}));
        QCOMPARE(answers.seen()[0].icon, QMessageBox::Question);
        QCOMPARE(answers.seen()[1].icon, QMessageBox::Question);
        QVERIFY(editor.window().isVisible());
        QVERIFY(!editor.window().imageChanged());
        // The expected pixels start from the frame as it was and get just the two clicked ones, at
        // y * width + x.
        QByteArray pixels = pix.frame(frame).pixels;
        const int width = pix.frame(frame).width;
        pixels[1 * width + 2] = 0;
        pixels[2 * width + 4] = 9;
        const QByteArray after = pix.bytes();
        QCOMPARE(after.size(), pix.original().size());
        QCOMPARE(after, pix.withPixels(frame, pixels));
        // Pins the change to the frame's own pixel block. The end is exclusive, so the last
        // differing byte must lie before offset plus count; had nothing changed, first would be -1
        // and fail.
        const auto [first, last] = differingRange(pix.original(), after);
        QVERIFY(first >= pix.location(frame).pixelOffset);
        QVERIFY(last < pix.location(frame).pixelOffset + pix.location(frame).pixelCount());
        QCOMPARE(readFileOrFail(pix.backup()), pix.original());
    }

    void declinedSaveLeavesTheFile()
    {
        const PixFile pix;
        EditorHarness editor(pix.context(1));
        editor.click(QPoint(3, 3));
        ModalAnswerer answers;
        // A refusal must come before anything is written: no backup appears and the picture still
        // counts as changed.
        answers.box(Button::No);
        saveWithCtrlS(&editor.window());
        QCOMPARE(answers.texts(), QStringList{kSure});
        QCOMPARE(pix.bytes(), pix.original());
        QVERIFY(!QFile::exists(pix.backup()));
        QVERIFY(editor.window().imageChanged());
    }

    void frameThatNoLongerFitsIsRefused_data()
    {
        QTest::addColumn<int>("frameNumber");
        QTest::newRow("frame of another size") << 2;
        QTest::newRow("frame beyond the file") << 7;
    }
    void frameThatNoLongerFitsIsRefused()
    {
        QFETCH(int, frameNumber);
        const PixFile pix;
        // The editor gets the picture of frame 1 but is told it belongs to another frame number,
        // so the mismatch can only show when the save looks at the file.
        EditorHarness editor(pix.context(1, distinctColourTable(), frameNumber));
        editor.click(QPoint(3, 3));
        ModalAnswerer answers;
        answers.box(Button::Yes).box(Button::Ok);
        saveWithCtrlS(&editor.window());
        // Two boxes in all: the question, then the error. The saved message must not follow a
        // refused write.
        QCOMPARE(answers.seen().size(), 2);
        QCOMPARE(answers.seen()[1].icon, QMessageBox::Critical);
        QVERIFY2(answers.seen()[1].text.startsWith(QStringLiteral("The image was not saved")),
                 qPrintable(answers.seen()[1].text));
        QVERIFY(answers.unexpected().isEmpty());
        QCOMPARE(pix.bytes(), pix.original());
        QVERIFY(!QFile::exists(pix.backup()));
        QVERIFY(editor.window().imageChanged());
    }

    void restoreAfterSaveBringsBackTheOpeningPicture()
    {
        const PixFile pix;
        const EditorContext context = pix.context(1);
        EditorHarness editor(context);
        editor.stroke({QPoint(0, 0), QPoint(12, 6)});
        ModalAnswerer answers;
        // In order: confirm the save, stay in the editor, confirm the restore.
        answers.box(Button::Yes).box(Button::No).box(Button::Yes);
        saveWithCtrlS(&editor.window());
        QVERIFY(pix.bytes() != pix.original());
        QVERIFY(editor.chooseMenuItem("ImageMenu", "RestoreItem"));
        QCOMPARE(answers.seen().size(), 3);
        // Restore goes back to the picture handed over at opening, not to the one just saved. It
        // now differs from the file, so the picture counts as changed again.
        QCOMPARE(editor.window().swapImage().pixels, context.frame.pixels);
        QVERIFY(editor.window().imageChanged());
    }

    void closingFlows_data()
    {
        QTest::addColumn<CloseBy>("how");
        QTest::addColumn<bool>("paint");
        QTest::addColumn<QList<Button>>("answers"); // after the opening notice
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("saved");
        QTest::newRow("unchanged: nothing asked") << CloseBy::CloseItem << false << QList<Button>{} << QStringList{} << false;
        QTest::newRow("changed, No: closes unsaved")
            << CloseBy::CloseItem << true << QList<Button>{Button::No} << QStringList{kSaveChanges} << false;
        QTest::newRow("changed, title bar, No") << CloseBy::TitleBar << true << QList<Button>{Button::No}
                                                << QStringList{kSaveChanges} << false;
        // The third answer is No, yet the editor closes, because the save was started by closing.
        // After a save from the menu the same No leaves the window open.
        QTest::newRow("changed, Yes, Yes: saved and closed, whatever the last answer")
            << CloseBy::CloseItem << true << QList<Button>{Button::Yes, Button::Yes, Button::No}
            << QStringList{kSaveChanges, kSure, kSaved} << true;
        // Refusing the second question gives up the save but not the closing.
        QTest::newRow("changed, Yes, then No to Are you sure: closes unsaved")
            << CloseBy::TitleBar << true << QList<Button>{Button::Yes, Button::No} << QStringList{kSaveChanges, kSure}
            << false;
        QTest::newRow("saved from the menu, Yes to close: no further question")
            << CloseBy::SaveThenCloseItem << true << QList<Button>{Button::Yes, Button::Yes} << QStringList{kSure, kSaved}
            << true;
    }
    void closingFlows()
    {
        QFETCH(CloseBy, how);
        QFETCH(bool, paint);
        QFETCH(QList<Button>, answers);
        QFETCH(QStringList, asked);
        QFETCH(bool, saved);
        const PixFile pix;
        ModalAnswerer boxes;
        // The opening notice comes first in every run, so its Ok is queued ahead of the row's
        // answers.
        boxes.box(Button::Ok);
        for (const Button answer : answers)
            boxes.box(answer);
        bool triggered = false;
        const EditorRun run = runEditor(pix.context(1), [&](EditorWindow& editor) {
            if (paint)
                clickCanvas(&editor, QPoint(2, 2));
            if (how == CloseBy::TitleBar) {
                editor.close();
                triggered = true;
            } else if (how == CloseBy::SaveThenCloseItem)
                triggered = chooseMenuItem(&editor, "FileMenu", "SaveItem");
            else
                triggered = chooseMenuItem(&editor, "FileMenu", "CloseItem");
        });
        QVERIFY(triggered);
        QVERIFY(!run.forced);
        QVERIFY(run.shown);
        QCOMPARE(boxes.texts(), QStringList{kNotice} + asked);
        QVERIFY2(boxes.unexpected().isEmpty(), qPrintable(boxes.unexpected().join('|')));
        // The painted pixel (2, 2) of the 13 wide frame is byte 2 * 13 + 2 = 28. Rows that do not
        // save ignore these pixels and expect the original file.
        QByteArray pixels = pix.frame(1).pixels;
        pixels[2 * 13 + 2] = 0;
        QCOMPARE(pix.bytes(), saved ? pix.withPixels(1, pixels) : pix.original());
    }

    void cancelOrAFailedSaveKeepsTheEditorOpen_data()
    {
        QTest::addColumn<int>("frameNumber");
        QTest::addColumn<QList<Button>>("firstClose");
        QTest::newRow("Cancel") << 1 << QList<Button>{Button::Cancel};
        // Frame number 2 with the picture of frame 1 makes the save fail after both questions; the
        // final Ok dismisses the error.
        QTest::newRow("Yes, Yes, the frame no longer fits") << 2 << QList<Button>{Button::Yes, Button::Yes, Button::Ok};
    }
    void cancelOrAFailedSaveKeepsTheEditorOpen()
    {
        QFETCH(int, frameNumber);
        QFETCH(QList<Button>, firstClose);
        const PixFile pix;
        ModalAnswerer boxes;
        boxes.box(Button::Ok);
        for (const Button answer : firstClose)
            boxes.box(answer);
        // Answers the second attempt to close, which lets the editor go without saving.
        boxes.box(Button::No);
        bool openAfterFirst = false;
        const EditorRun run = runEditor(pix.context(1, distinctColourTable(), frameNumber), [&](EditorWindow& editor) {
            clickCanvas(&editor, QPoint(2, 2));
            const QByteArray painted = editor.swapImage().pixels;
            chooseMenuItem(&editor, "FileMenu", "CloseItem");
            // Taken between the two attempts, as the second one closes the window. The painted
            // picture has to survive both a cancel and a failed save.
            openAfterFirst = editor.isVisible() && editor.imageChanged() && editor.swapImage().pixels == painted;
            chooseMenuItem(&editor, "FileMenu", "CloseItem");
        });
        QVERIFY(!run.forced);
        QVERIFY(openAfterFirst);
        QVERIFY(boxes.allUsed());
        QCOMPARE(boxes.texts().first(), kNotice);
        // Neither a cancel nor a failed save clears the changed flag, so the second attempt must
        // ask again.
        QCOMPARE(boxes.texts().count(kSaveChanges), 2);
        QCOMPARE(pix.bytes(), pix.original());
    }

    void savingALargeFrameTakesAMoment()
    {
        const PixFile pix({patternFrame("BIG.PIX", 1024, 1024, 3)});
        EditorHarness editor(pix.context(0));
        editor.click(QPoint(1000, 5)); // black: entry 0
        ModalAnswerer answers;
        answers.box(Button::Yes).box(Button::No);
        saveWithCtrlS(&editor.window());
        QCOMPARE(answers.texts(), (QStringList{kSure, kSaved}));
        // Runs from the confirming answer to the appearance of the next box, so the time spent
        // answering is left out. The figure is only logged; no limit is set on it.
        const qint64 took = answers.seen()[1].shownAt - answers.seen()[0].answeredAt;
        qInfo("saving a 1024 x 1024 frame took %lld ms", took);
        QByteArray pixels = pix.frame(0).pixels;
        pixels[5 * 1024 + 1000] = 0;
        QCOMPARE(pix.bytes(), pix.withPixels(0, pixels));
    }
};

QTEST_MAIN(TestEditorSave)
#include "tst_editor_save.moc"
