#include "EditorFixture.h"

#include "ui/editor/EditorWidgets.h"
#include "ui/editor/ImageOps.h"
#include "support/Fixtures.h"

#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

const QString kRestoreQuestion = QStringLiteral(
    "This will Undo all of your changes and restore the image to its original state.\n\nAre you sure?");

EditorContext patternContext(int width = 24, int height = 12)
{
    return contextFor(patternImage(width, height), distinctColourTable());
}

// Two pencil strokes; returns the picture after the first.
QImage twoStrokes(EditorHarness& editor)
{
    editor.stroke({QPoint(1, 1), QPoint(8, 1)});
    const QImage afterFirst = editor.window().swapImage();
    editor.stroke({QPoint(2, 5), QPoint(9, 9)}, Qt::RightButton);
    return afterFirst;
}

QImage zoomed(const QImage& picture, int zoom)
{
    QImage canvas = blankPicture(picture.width() * zoom, picture.height() * zoom, 0);
    stretchCopy(picture, canvas, zoom);
    return canvas;
}

} // namespace

class TestEditorCommands : public QObject {
    Q_OBJECT

private slots:
    void undoBringsBackTheSamePictureEachTime()
    {
        EditorHarness editor(patternContext());
        const QImage afterFirst = twoStrokes(editor);
        QVERIFY(editor.chooseMenuItem("EditMenu", "UndoItem"));
        QCOMPARE(editor.window().swapImage(), afterFirst);
        QVERIFY(editor.chooseMenuItem("EditMenu", "UndoItem"));
        QCOMPARE(editor.window().swapImage(), afterFirst);
        QCOMPARE(editor.canvasPicture(), afterFirst);
    }

    void undoBeforeTheFirstStrokeLeavesThePicture()
    {
        const EditorContext context = patternContext();
        EditorHarness editor(context);
        const QImage original = context.picture.convertToFormat(kEditorFormat);
        QTest::keyClick(&editor.window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.window().swapImage(), original);
        QVERIFY(editor.chooseMenuItem("ImageMenu", "InvertColItem"));
        const QImage inverted = editor.window().swapImage();
        QTest::keyClick(&editor.window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.window().swapImage(), inverted);
        QVERIFY(inverted != original);
    }

    void undoAfterInvertTakesTheLastStrokeAway()
    {
        EditorHarness editor(patternContext());
        const QImage afterFirst = twoStrokes(editor);
        QVERIFY(editor.chooseMenuItem("ImageMenu", "InvertColItem"));
        QTest::keyClick(&editor.window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.window().swapImage(), afterFirst);
    }

    void invertTwiceGivesThePictureBack()
    {
        QByteArray table = distinctColourTable();
        table[4 * 5] = char(0); // entry 5: red 200, green 100, blue 0
        table[4 * 5 + 1] = char(100);
        table[4 * 5 + 2] = char(200);
        IndexedImage image{4, 2, QByteArray("\x00\x05\x05\x00\x05\x00\x00\x05", 8)};
        EditorHarness editor(contextFor(image, table));
        editor.chooseZoom(2);
        const QImage before = editor.window().swapImage();
        QVERIFY(editor.chooseMenuItem("ImageMenu", "InvertColItem"));
        QCOMPARE(editor.window().swapImage().pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(editor.window().swapImage().pixel(1, 0), qRgb(55, 155, 255));
        QCOMPARE(editor.canvasPicture(), zoomed(editor.window().swapImage(), 2));
        QVERIFY(editor.window().imageChanged());
        QVERIFY(editor.chooseMenuItem("ImageMenu", "InvertColItem"));
        QCOMPARE(editor.window().swapImage(), before);
    }

    void clearImagePaintsTheRightColourAtEveryZoom_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("entry"); // -1: the right colour as loaded, white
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
            QTest::mouseClick(strip, Qt::RightButton, {},
                              strip->contentsRect().topLeft() + QPoint((entry / 8) * 10 + 2, (entry % 8) * 10 + 2));
        }
        const QRgb colour = entry < 0 ? qRgb(255, 255, 255) : tableColour(distinctColourTable(), entry);
        editor.chooseZoom(zoom);
        QVERIFY(editor.chooseMenuItem("ImageMenu", "ClearImageItem"));
        QCOMPARE(editor.window().swapImage(), blankPicture(24, 12, colour));
        QCOMPARE(editor.canvasPicture(), blankPicture(24 * zoom, 12 * zoom, colour));
        QVERIFY(editor.window().imageChanged());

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
        if (strokeFirst)
            editor.stroke({QPoint(1, 1), QPoint(30, 20)});
        const QImage before = editor.window().swapImage();
        ModalAnswerer answers;
        answers.box(answer);
        QVERIFY(editor.chooseMenuItem("ImageMenu", "RestoreItem"));
        QCOMPARE(answers.texts(), QStringList{kRestoreQuestion});
        QCOMPARE(answers.seen().first().icon, QMessageBox::Question);
        const bool yes = answer == QMessageBox::Yes;
        const QImage expected = yes ? context.picture.convertToFormat(kEditorFormat) : before;
        QCOMPARE(editor.window().swapImage(), expected);
        QCOMPARE(editor.canvasPicture(), zoomed(expected, 3));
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
    void flipRotateOnlyTellsWhatIsMissing()
    {
        QFETCH(QSize, size);
        QFETCH(QString, message);
        EditorHarness editor(patternContext(size.width(), size.height()));
        const QImage before = editor.window().swapImage();
        ModalAnswerer answers;
        answers.box(QMessageBox::Ok);
        QVERIFY(editor.chooseMenuItem("ImageMenu", "FlipRotateItem"));
        QCOMPARE(answers.texts(), QStringList{message});
        QCOMPARE(answers.seen().first().icon, QMessageBox::NoIcon);
        QCOMPARE(answers.seen().first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(editor.window().swapImage(), before);
        QVERIFY(!editor.window().imageChanged());
    }
};

QTEST_MAIN(TestEditorCommands)
#include "tst_editor_commands.moc"
