/*
 * Runs the commands of the Edit and Image menus on a real editor window and checks what they do to
 * the picture. Each test opens its own EditorHarness on a generated image, works it through menus,
 * keys and strokes, then compares the indices of swapImage() and often the canvas against
 * expectedView(). Comparing both catches a command that changes the data without repainting, or
 * the reverse. Tests whose command opens a box queue the reply first, because the box comes up
 * while the menu item is being clicked.
 */
#include "EditorFixture.h"

#include "ui/editor/EditorWidgets.h"
#include "ui/editor/ImageOps.h"
#include "core/pix/IndexOps.h"
#include "support/Fixtures.h"

#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

const QString kRestoreQuestion = QStringLiteral(
    "This will Undo all of your changes and restore the image to its original state.\n\nAre you sure?");

// The default size is repeated in the clear test, which builds its expected 24 x 12 image by hand.
// The path stays empty, so these tests have no PIX file behind them.
EditorContext patternContext(int width = 24, int height = 12)
{
    return contextFor(patternImage(width, height), distinctColourTable());
}

// Two pencil strokes; returns the picture after the first.
QByteArray twoStrokes(EditorHarness& editor)
{
    editor.stroke({QPoint(1, 1), QPoint(8, 1)});
    const QByteArray afterFirst = editor.window().swapImage().pixels;
    // The right button draws in the right colour, on rows away from the first stroke. The two
    // strokes must leave different pictures, or the undo tests could not tell which one was taken
    // back.
    editor.stroke({QPoint(2, 5), QPoint(9, 9)}, Qt::RightButton);
    return afterFirst;
}

// Returns a QByteArray by value, so a result kept from before a command is not altered by what the
// editor does afterwards.
QByteArray indices(EditorHarness& editor)
{
    return editor.window().swapImage().pixels;
}

} // namespace

class TestEditorCommands : public QObject {
    Q_OBJECT

private slots:
    // A second undo must give the same picture again: it neither goes further back, to the
    // untouched image, nor brings the second stroke back.
    void undoBringsBackTheSamePictureEachTime()
    {
        EditorHarness editor(patternContext());
        const QByteArray afterFirst = twoStrokes(editor);
        QVERIFY(afterFirst != indices(editor));
        QVERIFY(editor.chooseMenuItem("EditMenu", "UndoItem"));
        QCOMPARE(indices(editor), afterFirst);
        QVERIFY(editor.chooseMenuItem("EditMenu", "UndoItem"));
        QCOMPARE(indices(editor), afterFirst);
        QCOMPARE(editor.canvasPicture(), expectedView(editor.window().swapImage(), distinctColourTable()));
    }

    // With no stroke made there is nothing to go back to, and inverting does not change that:
    // Ctrl+Z after it leaves the inverted picture. The last check makes sure that the inversion
    // changed something, as otherwise the comparison before it would prove nothing.
    void undoBeforeTheFirstStrokeLeavesThePicture()
    {
        const EditorContext context = patternContext();
        EditorHarness editor(context);
        QTest::keyClick(&editor.window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(indices(editor), context.frame.pixels);
        QVERIFY(editor.chooseMenuItem("ImageMenu", "InvertColItem"));
        const QByteArray inverted = indices(editor);
        QTest::keyClick(&editor.window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(indices(editor), inverted);
        QVERIFY(inverted != context.frame.pixels);
    }

    // Undo returns the picture from before the last stroke in its own colours, not inverted. So
    // inverting neither makes an undo step of its own nor alters the picture that undo holds.
    void undoAfterInvertTakesTheLastStrokeAway()
    {
        EditorHarness editor(patternContext());
        const QByteArray afterFirst = twoStrokes(editor);
        QVERIFY(editor.chooseMenuItem("ImageMenu", "InvertColItem"));
        QTest::keyClick(&editor.window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(indices(editor), afterFirst);
    }

    void invertTakesEachInverseEntryAtAnyGamma_data()
    {
        QTest::addColumn<int>("gamma");
        QTest::newRow("gamma 0") << 0;
        QTest::newRow("gamma 50") << 50;
    }
    void invertTakesEachInverseEntryAtAnyGamma()
    {
        QFETCH(int, gamma);
        QByteArray table = distinctColourTable();
        // Writes an entry in the table's byte order of blue, green, red. Entry 5 as (200, 100, 0)
        // has the inverse (255 - 200, 255 - 100, 255 - 0) = (55, 155, 255), which is entry 6.
        const auto set = [&](int k, int red, int green, int blue) {
            table[4 * k] = char(blue);
            table[4 * k + 1] = char(green);
            table[4 * k + 2] = char(red);
        };
        set(5, 200, 100, 0);
        set(6, 55, 155, 255); // entry 5's inverse; 0 and 255 are black and white
        // The length is given because the data holds zero bytes, at which a plain C string would
        // end.
        const IndexedImage image{4, 2, QByteArray("\x00\x05\x05\x00\x05\x00\x00\x05", 8)};
        EditorHarness editor(contextFor(image, table, {}, 0, QStringLiteral("FRAME.PIX"), gamma));
        editor.chooseZoom(2);
        QVERIFY(editor.chooseMenuItem("ImageMenu", "InvertColItem"));
        // Matched on the colours without gamma, so the gamma changes nothing.
        QCOMPARE(indices(editor), QByteArray("\xFF\x06\x06\xFF\x06\xFF\xFF\x06", 8));
        // The matching ignores gamma but the canvas does not: the new indices must be shown with
        // it.
        QCOMPARE(editor.canvasPicture(), expectedView(editor.window().swapImage(), table, 2, gamma));
        QVERIFY(editor.window().imageChanged());
        // Entries 5 and 6 are each other's inverse, as are 0 and 255, so a second inversion has to
        // restore the first indices exactly.
        QVERIFY(editor.chooseMenuItem("ImageMenu", "InvertColItem"));
        QCOMPARE(indices(editor), image.pixels);
    }

    void clearImagePaintsTheRightColourAtEveryZoom_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("entry"); // -1: the right colour as loaded, white (255)
        QTest::newRow("x1, white") << 1 << -1;
        QTest::newRow("x3, white") << 3 << -1;
        QTest::newRow("x5, a picked colour") << 5 << 9;
    }
    void clearImagePaintsTheRightColourAtEveryZoom()
    {
        QFETCH(int, zoom);
        QFETCH(int, entry);
        EditorHarness editor(patternContext());
        if (entry >= 0) {
            auto* strip = editor.child<PaletteStrip>("Picture2");
            // The strip runs down its columns, eight entries to a column, in steps of 10 pixels.
            // Entry 9 is in column 1, row 1, so the click lands at (12, 12), 2 pixels inside its
            // cell.
            QTest::mouseClick(strip, Qt::RightButton, {},
                              strip->contentsRect().topLeft() + QPoint((entry / 8) * 10 + 2, (entry % 8) * 10 + 2));
        }
        const int index = entry < 0 ? 255 : entry;
        editor.chooseZoom(zoom);
        QVERIFY(editor.chooseMenuItem("ImageMenu", "ClearImageItem"));
        const IndexedImage cleared{24, 12, QByteArray(24 * 12, static_cast<char>(index))};
        QCOMPARE(indices(editor), cleared.pixels);
        QCOMPARE(editor.canvasPicture(), expectedView(cleared, distinctColourTable(), zoom));
        QVERIFY(editor.window().imageChanged());

        // Closing with changes brings up the save question, and Cancel must keep the window open.
        // This shows that clearing counts as a change to the user too, not just in imageChanged().
        ModalAnswerer answers;
        answers.box(QMessageBox::Cancel);
        QVERIFY(editor.chooseMenuItem("FileMenu", "CloseItem"));
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("Save Changes?")});
        QVERIFY(editor.window().isVisible());
    }

    void restoreAsksFirst_data()
    {
        QTest::addColumn<bool>("strokeFirst");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("changed, Yes") << true << QMessageBox::Yes;
        QTest::newRow("changed, No") << true << QMessageBox::No;
        QTest::newRow("unchanged, Yes") << false << QMessageBox::Yes;
        QTest::newRow("unchanged, No") << false << QMessageBox::No;
    }
    void restoreAsksFirst()
    {
        QFETCH(bool, strokeFirst);
        QFETCH(QMessageBox::StandardButton, answer);
        const EditorContext context = patternContext();
        EditorHarness editor(context);
        editor.chooseZoom(3);
        // At zoom 3 these canvas points fall on image pixels (0, 0) and (10, 6), since 30 / 3 = 10
        // and 20 / 3 = 6.
        if (strokeFirst)
            editor.stroke({QPoint(1, 1), QPoint(30, 20)});
        // Taken after the stroke, so that answering No is expected to keep it.
        const IndexedImage before = editor.window().swapImage();
        ModalAnswerer answers;
        answers.box(answer);
        QVERIFY(editor.chooseMenuItem("ImageMenu", "RestoreItem"));
        QCOMPARE(answers.texts(), QStringList{kRestoreQuestion});
        QCOMPARE(answers.seen().first().icon, QMessageBox::Question);
        const bool yes = answer == QMessageBox::Yes;
        const IndexedImage expected = yes ? context.frame : before;
        QCOMPARE(indices(editor), expected.pixels);
        QCOMPARE(editor.canvasPicture(), expectedView(expected, distinctColourTable(), 3));
        // Restoring marks the image as changed even when nothing had been drawn. After No the flag
        // depends on the stroke alone.
        QCOMPARE(editor.window().imageChanged(), yes || strokeFirst);
    }

    void flipRotateOnlyTellsWhatIsMissing_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("message");
        QTest::newRow("square") << QSize(64, 64) << QStringLiteral("This option is currently not available.");
        QTest::newRow("oblong") << QSize(64, 32)
                                << QStringLiteral("Image's Width & Height do not match!  This image cannot be rotated!\n"
                                                  "However, it can be flipped.  But this option is currently not "
                                                  "available!");
    }
    // The command only shows a message, whose wording depends on whether width equals height;
    // pixels and the changed flag must stay as they were.
    void flipRotateOnlyTellsWhatIsMissing()
    {
        QFETCH(QSize, size);
        QFETCH(QString, message);
        EditorHarness editor(patternContext(size.width(), size.height()));
        const QByteArray before = indices(editor);
        ModalAnswerer answers;
        answers.box(QMessageBox::Ok);
        QVERIFY(editor.chooseMenuItem("ImageMenu", "FlipRotateItem"));
        QCOMPARE(answers.texts(), QStringList{message});
        // QCOMPARE leaves the test on a mismatch, so first() is reached only once the line above
        // has established that exactly one box was seen.
        QCOMPARE(answers.seen().first().icon, QMessageBox::NoIcon);
        QCOMPARE(answers.seen().first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(indices(editor), before);
        QVERIFY(!editor.window().imageChanged());
    }
};

QTEST_MAIN(TestEditorCommands)
#include "tst_editor_commands.moc"
