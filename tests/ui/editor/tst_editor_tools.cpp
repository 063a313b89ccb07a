/*
 * Drives the editor window with presses, drags and releases, and checks what the drawing tools do
 * to the pixels, the two drawing colours and the canvas view. A test builds a small frame, opens
 * an EditorHarness on it, sets zoom and tool, and copies swapImage() as the state to compare with.
 * It then sends the stroke and compares through changed(), entryAt() or canvasPicture(). Canvas
 * points are in zoomed pixels, so at zoom 2 the point (9, 7) is image pixel (4, 3). Where nothing
 * was picked, expected values rest on the starting colours: entry 0 for the left button, entry 255
 * for the right.
 */
#include "EditorFixture.h"

#include "ui/editor/EditorWidgets.h"
#include "ui/editor/ImageOps.h"
#include "core/pix/IndexOps.h"

#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

// Differs from 0, 9 and 255, the entries the tests paint with, so a painted pixel always shows up
// in changed().
constexpr int kPlain = 200; // the palette entry the test frames are made of
constexpr int kPicked = 9;  // an entry picked from the strip

// One byte per pixel, row after row without padding. Widening to qsizetype before the product
// keeps the multiplication out of int.
IndexedImage uniformImage(int width, int height, int index = kPlain)
{
    return {width, height, QByteArray(qsizetype(width) * height, static_cast<char>(index))};
}

// A frame of entry kPlain with a black (entry 0) box outline from (2, 2) to
// (8, 6), so the inside and the outside are two areas.
IndexedImage boxedImage()
{
    // 12 is also the row stride in the index sums below: pixel (8, 6) is byte 6 * 12 + 8 = 80.
    IndexedImage image = uniformImage(12, 9);
    // The horizontal edges, then the vertical ones. The corners are written twice with the same
    // value, and the area left inside is x 3 to 7 and y 3 to 5, so 15 pixels.
    for (int x = 2; x <= 8; ++x)
        image.pixels[2 * 12 + x] = image.pixels[6 * 12 + x] = 0;
    for (int y = 2; y <= 6; ++y)
        image.pixels[y * 12 + 2] = image.pixels[y * 12 + 8] = 0;
    return image;
}

// The colour of entry k with no gamma passed, for comparing with the swatches.
QRgb entry(int k)
{
    return tableColour(distinctColourTable(), k);
}

// The pixels where two pictures differ.
QList<QPoint> changed(const IndexedImage& before, const IndexedImage& after)
{
    // Points come out row by row and left to right, and QList compares in order, so an expected
    // list has to be built the same way. The bounds come from the first picture alone; both must
    // have the same size.
    QList<QPoint> points;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x)
            if (before.at(x, y) != after.at(x, y))
                points.append(QPoint(x, y));
    return points;
}

// Reads the working picture, not the canvas, so zoom and gamma play no part in the result.
int entryAt(EditorHarness& editor, int x, int y)
{
    return editor.window().swapImage().at(x, y);
}

void pickFromStrip(EditorHarness& editor, int k, Qt::MouseButton button)
{
    // Entries run down columns of eight blocks, 10 pixels square, and the 5 aims at the middle of
    // one. Entry 9 is column 1, row 1, so the click lands at (15, 15) from the corner of the
    // contents, inside any frame the widget draws.
    auto* strip = editor.child<PaletteStrip>("Picture2");
    QTest::mouseClick(strip, button, {}, strip->contentsRect().topLeft() + QPoint((k / 8) * 10 + 5, (k % 8) * 10 + 5));
}

// What the named swatch shows, as opposed to the index the window holds; the colour picker test
// checks that the two agree.
QRgb swatch(EditorHarness& editor, const char* name)
{
    return editor.child<Swatch>(name)->colour();
}

} // namespace

// Each test opens its own harness, so no picture, colour or undo state carries over from one test
// or data row to the next.
class TestEditorTools : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the test once for each row made here. The column names and types have to match
    // the QFETCH lines in the test.
    void pressPaintsThePixelUnderThePointer_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QPoint>("pixel");
        // The pixel is the canvas point divided by the zoom, rounded down: 7 / 3 = 2 and 2 / 3 =
        // 0. The rows for x 6, 7 and 8 cover the whole block of pixel 2, where a rounding error
        // would show at the edges.
        QTest::newRow("x3, middle of the block") << 3 << QPoint(7, 2) << QPoint(2, 0);
        QTest::newRow("x3, last of the block") << 3 << QPoint(8, 2) << QPoint(2, 0);
        QTest::newRow("x3, first of the block") << 3 << QPoint(6, 0) << QPoint(2, 0);
        QTest::newRow("x1") << 1 << QPoint(5, 4) << QPoint(5, 4);
        // 24 is the last canvas column of pixel 4 (20 to 24) and 9 the last row of pixel 1 (5 to
        // 9).
        QTest::newRow("x5") << 5 << QPoint(24, 9) << QPoint(4, 1);
    }
    void pressPaintsThePixelUnderThePointer()
    {
        QFETCH(int, zoom);
        QFETCH(QPoint, at);
        QFETCH(QPoint, pixel);
        EditorHarness editor(contextFor(uniformImage(10, 6), distinctColourTable()));
        editor.chooseZoom(zoom);
        const IndexedImage before = editor.window().swapImage();
        editor.click(at);
        // Comparing the whole list proves that no neighbour was touched, which reading the one
        // pixel would not.
        QCOMPARE(changed(before, editor.window().swapImage()), QList<QPoint>{pixel});
        QCOMPARE(entryAt(editor, pixel.x(), pixel.y()), 0);
        // The canvas shows it as one Z x Z block and nothing else.
        QImage expected = expectedView(uniformImage(10, 6), distinctColourTable(), zoom);
        // Blackens the block of this pixel in an otherwise untouched view. For pixel (2, 0) at
        // zoom 3 that is x 6 to 8 and y 0 to 2.
        for (int dy = 0; dy < zoom; ++dy)
            for (int dx = 0; dx < zoom; ++dx)
                expected.setPixel(pixel * zoom + QPoint(dx, dy), qRgb(0, 0, 0));
        QCOMPARE(editor.canvasPicture(), expected);
        QVERIFY(editor.window().imageChanged());
    }

    // The harness is given two points nine pixels apart, so the eight pixels between them can only
    // come from the pencil joining successive pointer positions.
    void fastDragPaintsAnUnbrokenLine()
    {
        EditorHarness editor(contextFor(uniformImage(12, 3), distinctColourTable()));
        const IndexedImage before = editor.window().swapImage();
        editor.stroke({QPoint(0, 0), QPoint(9, 0)});
        QList<QPoint> row;
        // Both ends count, which makes ten pixels.
        for (int x = 0; x <= 9; ++x)
            row.append(QPoint(x, 0));
        QCOMPARE(changed(before, editor.window().swapImage()), row);
    }

    // Leaving the picture must neither end the stroke nor lose the part of the line that lies
    // inside it, and coming back must continue it from the edge.
    void dragOutsideThePictureResumesOnReturn()
    {
        EditorHarness editor(contextFor(uniformImage(20, 10), distinctColourTable()));
        editor.chooseZoom(2);
        const IndexedImage before = editor.window().swapImage();
        editor.press(QPoint(7, 10)); // pixel (3, 5)
        // x = -20 is left of the picture, so the line from pixel 3 is cut at column 0 and marks
        // columns 0 to 3.
        editor.drag(QPoint(-20, 10));
        QCOMPARE(changed(before, editor.window().swapImage()).size(), 4); // pixels 0..3 of row 5
        editor.drag(QPoint(13, 10)); // pixel (6, 5)
        editor.release(QPoint(13, 10));
        QList<QPoint> row;
        // The way back runs over columns 0 to 3 again and adds 4, 5 and 6, so seven pixels differ
        // in the end.
        for (int x = 0; x <= 6; ++x)
            row.append(QPoint(x, 5));
        QCOMPARE(changed(before, editor.window().swapImage()), row);
    }

    void eachButtonPaintsItsColourAndTwoPaintNothing()
    {
        EditorHarness editor(contextFor(uniformImage(12, 4), distinctColourTable()));
        // Moves the right colour off its starting entry 255, so the checks below show that the
        // right button paints with the picked entry.
        pickFromStrip(editor, kPicked, Qt::RightButton);
        editor.click(QPoint(4, 1), Qt::RightButton);
        QCOMPARE(entryAt(editor, 4, 1), kPicked);

        // Taken after the first click, so that pixel (4, 1) is not part of the comparison below.
        const IndexedImage before = editor.window().swapImage();
        editor.press(QPoint(1, 3), Qt::LeftButton);
        editor.press(QPoint(1, 3), Qt::RightButton); // the second press paints in its own colour
        editor.drag(QPoint(10, 3));                  // both held: nothing
        editor.release(QPoint(10, 3), Qt::RightButton);
        editor.release(QPoint(10, 3), Qt::LeftButton);
        editor.plainMove(QPoint(6, 2)); // no button: nothing
        // Only the pressed pixel differs. A drag painted with both buttons held would have added
        // pixels 2 to 10 of row 3, and the plain move would have touched row 2.
        QCOMPARE(changed(before, editor.window().swapImage()), QList<QPoint>{QPoint(1, 3)});
        // The left press painted entry 0 here first; the right press then painted over it.
        QCOMPARE(entryAt(editor, 1, 3), kPicked);
    }

    void colourPickerTakesTheColourUnderThePointer_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QList<QPoint>>("path"); // canvas points at zoom 2; the last is where the button comes up
        QTest::addColumn<int>("picked");          // -1: the entry stays
        // At zoom 2 the point (4, 4) is pixel (2, 2), a corner of the box. The right button takes
        // it because its colour starts at 255; the left one already holds 0 and would show no
        // change.
        QTest::newRow("right click on the black box") << Qt::RightButton << QList<QPoint>{QPoint(4, 4)} << 0;
        QTest::newRow("left click beside the box") << Qt::LeftButton << QList<QPoint>{QPoint(1, 1)} << kPlain;
        // Goes over black at (2, 2), then plain at (3, 3) and (0, 8), so the black taken at the
        // press has to be replaced on the way.
        QTest::newRow("the colour at the release stays")
            << Qt::RightButton << QList<QPoint>{QPoint(4, 4), QPoint(7, 7), QPoint(1, 17)} << kPlain;
        QTest::newRow("left of the picture") << Qt::RightButton << QList<QPoint>{QPoint(-3, 5)} << -1;
        // The picture is 18 canvas pixels high at zoom 2, so y = 40 lies below it and must not
        // replace the black taken at the press.
        QTest::newRow("dragged off below keeps the last colour")
            << Qt::RightButton << QList<QPoint>{QPoint(4, 4), QPoint(4, 40)} << 0;
    }
    void colourPickerTakesTheColourUnderThePointer()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QList<QPoint>, path);
        QFETCH(int, picked);
        EditorHarness editor(contextFor(boxedImage(), distinctColourTable()));
        editor.chooseZoom(2);
        editor.clickTool(ToolKind::ColourPicker);
        const IndexedImage before = editor.window().swapImage();
        editor.stroke(path, button);
        const bool left = button == Qt::LeftButton;
        // For -1 the expected entry is the one the button starts with: 0 on the left, 255 on the
        // right.
        const int expected = picked >= 0 ? picked : left ? 0 : 255;
        QCOMPARE(int(left ? editor.window().leftIndex() : editor.window().rightIndex()), expected);
        QCOMPARE(swatch(editor, left ? "LeftColour" : "RightColour"), entry(expected));
        QCOMPARE(editor.window().swapImage().pixels, before.pixels);
        // A stroke marks the image as changed even when its pixels are the same, and also when the
        // press fell outside the picture.
        QVERIFY(editor.window().imageChanged());
    }

    void selectionFrameFollowsTheDrag_data()
    {
        QTest::addColumn<QList<QPoint>>("drag");
        QTest::addColumn<QRect>("frame");
        // A bare press gives a frame of 1 x 1. After a drag the size is the plain difference of
        // the points, so (10, 10) to (30, 25) is 20 x 15 and not 21 x 16.
        QTest::newRow("press only") << QList<QPoint>{QPoint(10, 10)} << QRect(10, 10, 1, 1);
        QTest::newRow("down and right") << QList<QPoint>{QPoint(10, 10), QPoint(30, 25)} << QRect(10, 10, 20, 15);
        QTest::newRow("up and left, normalised") << QList<QPoint>{QPoint(10, 10), QPoint(4, 5)} << QRect(4, 5, 6, 5);
        // With no distance left on an axis the frame keeps its former size instead of shrinking to
        // nothing.
        QTest::newRow("level with the anchor keeps the size")
            << QList<QPoint>{QPoint(10, 10), QPoint(30, 25), QPoint(10, 10)} << QRect(10, 10, 20, 15);
        // Crossing the anchor moves the left edge to the pointer: x = 2 with width 10 - 2 = 8,
        // while y still starts at the anchor.
        QTest::newRow("back across the anchor")
            << QList<QPoint>{QPoint(10, 10), QPoint(30, 25), QPoint(2, 12)} << QRect(2, 10, 8, 2);
    }
    void selectionFrameFollowsTheDrag()
    {
        QFETCH(QList<QPoint>, drag);
        QFETCH(QRect, frame);
        EditorHarness editor(contextFor(uniformImage(40, 30), distinctColourTable()));
        editor.clickTool(ToolKind::Selection);
        const IndexedImage before = editor.window().swapImage();
        editor.press(drag.first());
        for (qsizetype i = 1; i < drag.size(); ++i)
            editor.drag(drag[i]);
        auto* selector = editor.child<QWidget>("Selector");
        // isHidden() asks about the widget's own state, so it does not depend on whether the
        // window is on screen.
        QVERIFY(!selector->isHidden());
        QCOMPARE(selector->geometry(), frame);
        editor.release(drag.last());
        QVERIFY(!selector->isHidden());
        // The frame outlives the release and goes away with the next move made without a button.
        editor.plainMove(QPoint(1, 1));
        QVERIFY(selector->isHidden());
        QCOMPARE(editor.window().swapImage().pixels, before.pixels);
        QVERIFY(editor.window().imageChanged());
    }

    void fillPaintsTheAreaBoundedByBlack_data()
    {
        QTest::addColumn<int>("gamma");
        QTest::newRow("gamma 0") << 0;
        // The box shows grey, not black, but its entry is black.
        QTest::newRow("gamma 50") << 50;
    }
    void fillPaintsTheAreaBoundedByBlack()
    {
        QFETCH(int, gamma);
        // The last argument is the gamma. It changes the colours on screen but not the entries,
        // and the fill has to look at the entries to find the edge of the box.
        EditorHarness editor(contextFor(boxedImage(), distinctColourTable(), {}, 0, QStringLiteral("FRAME.PIX"), gamma));
        editor.chooseZoom(2);
        editor.clickTool(ToolKind::Fill);
        pickFromStrip(editor, kPicked, Qt::LeftButton);
        const IndexedImage before = editor.window().swapImage();
        editor.click(QPoint(9, 7)); // pixel (4, 3), inside the box
        const QList<QPoint> filled = changed(before, editor.window().swapImage());
        // Together with the rectangle check below, 15 changed points mean that the inside is
        // filled completely and nothing outside it is.
        QCOMPARE(filled.size(), 5 * 3);
        for (const QPoint p : filled)
            QVERIFY(QRect(3, 3, 5, 3).contains(p));
        QCOMPARE(entryAt(editor, 4, 3), kPicked);
        QCOMPARE(editor.canvasPicture().pixel(9, 7), tableColour(distinctColourTable(), kPicked, gamma));

        // Dragging on with the right button fills the outside too.
        editor.press(QPoint(9, 7), Qt::RightButton);
        editor.drag(QPoint(1, 1));
        editor.release(QPoint(1, 1), Qt::RightButton);
        QCOMPARE(entryAt(editor, 0, 0), 255);
        QCOMPARE(entryAt(editor, 4, 3), 255);
        QCOMPARE(entryAt(editor, 2, 2), 0);
    }

    // A fill that finds nothing to paint is still a stroke with its own undo step. Without that
    // snapshot, the undo below would take back the pencil's pixel.
    void fillOnBlackChangesNothingButTakesASnapshot()
    {
        EditorHarness editor(contextFor(boxedImage(), distinctColourTable()));
        editor.click(QPoint(0, 0)); // a pencil stroke first
        const IndexedImage afterPencil = editor.window().swapImage();
        editor.clickTool(ToolKind::Fill);
        editor.click(QPoint(2, 2)); // on the black box
        QCOMPARE(editor.window().swapImage().pixels, afterPencil.pixels);
        QVERIFY(editor.window().imageChanged());
        // Undo goes back to before the fill's stroke, so the pencil's pixel stays.
        QTest::keyClick(&editor.window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.window().swapImage().pixels, afterPencil.pixels);
    }

    // Starts in the last corner, so the fill has to spread up and left as far as the first pixel.
    void fillWithoutBlackFillsEverything()
    {
        EditorHarness editor(contextFor(uniformImage(30, 20), distinctColourTable()));
        editor.clickTool(ToolKind::Fill);
        editor.click(QPoint(29, 19), Qt::RightButton);
        QCOMPARE(editor.window().swapImage().pixels, uniformImage(30, 20, 255).pixels);
    }

    void eachStrokeTakesOneSnapshotAtItsStart_data()
    {
        QTest::addColumn<int>("tool");
        QTest::newRow("pencil after pencil") << int(ToolKind::Pencil);
        QTest::newRow("colour picker stroke") << int(ToolKind::ColourPicker);
        QTest::newRow("selection stroke") << int(ToolKind::Selection);
        QTest::newRow("text tool stroke") << int(ToolKind::Text);
    }
    // One undo must take back the whole second stroke and leave the first. A snapshot at each move
    // would bring back a half-drawn line, and a stroke without one would make undo remove the
    // first line.
    void eachStrokeTakesOneSnapshotAtItsStart()
    {
        QFETCH(int, tool);
        EditorHarness editor(contextFor(uniformImage(16, 8), distinctColourTable()));
        editor.stroke({QPoint(1, 1), QPoint(5, 1)});
        const IndexedImage afterFirst = editor.window().swapImage();
        editor.clickTool(ToolKind(tool));
        // Three points, so there are moves within the stroke at which a second snapshot could
        // wrongly be taken.
        editor.stroke({QPoint(1, 4), QPoint(9, 4), QPoint(12, 6)});
        editor.clickTool(ToolKind::Pencil);
        QTest::keyClick(&editor.window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.window().swapImage().pixels, afterFirst.pixels);
        // The canvas has to be redrawn by the undo as well, not just the picture behind it.
        QCOMPARE(editor.canvasPicture(), expectedView(afterFirst, distinctColourTable()));
    }

    void toolsWithoutBehaviourLeaveThePicture_data()
    {
        QTest::addColumn<int>("tool");
        QTest::newRow("text") << int(ToolKind::Text);
        QTest::newRow("line") << int(ToolKind::Line);
        QTest::newRow("rectangle") << int(ToolKind::Rectangle);
    }
    // These tools leave pixels and canvas alone, yet their stroke sets the changed mark just as a
    // painting one does.
    void toolsWithoutBehaviourLeaveThePicture()
    {
        QFETCH(int, tool);
        EditorHarness editor(contextFor(uniformImage(16, 8), distinctColourTable()));
        editor.clickTool(ToolKind(tool));
        const IndexedImage before = editor.window().swapImage();
        editor.stroke({QPoint(1, 1), QPoint(12, 6)});
        QCOMPARE(editor.window().swapImage().pixels, before.pixels);
        QCOMPARE(editor.canvasPicture(), expectedView(before, distinctColourTable()));
        QVERIFY(editor.window().imageChanged());
    }

    // The changed mark needs a stroke of the left or right button; moves without a button and a
    // middle click must leave it unset.
    void plainMovesMarkNothing()
    {
        EditorHarness editor(contextFor(uniformImage(16, 8), distinctColourTable()));
        editor.plainMove(QPoint(3, 3));
        editor.plainMove(QPoint(9, 5));
        editor.click(QPoint(4, 4), Qt::MiddleButton);
        QVERIFY(!editor.window().imageChanged());
    }
};

// The class is defined in this source file, so moc's output has to be included after it for the
// Q_OBJECT parts to be compiled.
QTEST_MAIN(TestEditorTools)
#include "tst_editor_tools.moc"
