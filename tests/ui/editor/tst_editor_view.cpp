/*
 * Checks how the editor window shows a frame: the zoom pop-up, the scroll bars and wheel, the
 * layout at different window sizes, and the colours in a grab of the window. Tests open an
 * EditorHarness on a patterned frame, change zoom or size, and read widgets by object name. The
 * canvas takes the size of the frame times the zoom and moves inside Picture1, the viewport, to
 * the negated values of the two scroll bars. Pending events are processed after a resize before
 * geometry is read in the layout tests.
 */
#include "EditorFixture.h"

#include "ui/editor/EditorWidgets.h"
#include "ui/editor/ImageOps.h"
#include "core/pix/IndexOps.h"
#include "ui/editor/ToolPictures.h"
#include "support/Fixtures.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace quill;
using namespace quill::test;

namespace {

// A patterned frame, so a view that is shifted or scaled wrongly does not compare equal by chance
// as a plain one could.
EditorContext frameContext(int width = 64, int height = 32)
{
    return contextFor(patternImage(width, height), distinctColourTable());
}

// The widget that holds the viewport and the parts around it. Its height is what the layout sums
// use, not the window's, which includes the menu bar.
QWidget* clientOf(EditorHarness& editor)
{
    return editor.child<QWidget>("Picture1")->parentWidget();
}

// Sends the wheel to the canvas as the pointer over it would.
void wheelOver(QWidget* canvas, QPoint angle)
{
    const QPointF at(2, 2);
    // The pixel delta stays empty and the angle carries the movement: 120 is one notch, a negative
    // y scrolls down and a negative x to the right.
    QWheelEvent event(at, canvas->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    // sendEvent() delivers at once, so the scroll bars can be read as soon as this returns.
    QApplication::sendEvent(canvas, &event);
}

} // namespace

// Zoom, scrolling and the layout of the window as it is resized.
class TestEditorView : public QObject {
    Q_OBJECT

private slots:
    void zoomPopUpSetsTheFactorAndKeepsTheTool()
    {
        const EditorContext context = frameContext(64, 32);
        EditorHarness editor(context);
        editor.clickTool(ToolKind::Fill);
        QPoint popupAt;
        // Queued before the pop-up opens, so it runs from the event loop while the pop-up is up
        // and can note where it stands. If none is active, popupAt stays (0, 0) and the last check
        // shows it.
        QTimer::singleShot(0, [&] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popupAt = popup->pos();
        });
        editor.chooseZoom(3);
        QCOMPARE(editor.window().zoom(), 3);
        // 64 * 3 by 32 * 3.
        QCOMPARE(editor.canvas()->size(), QSize(192, 96));
        QCOMPARE(editor.canvasPicture(), expectedView(context.frame, distinctColourTable(), 3));
        for (int factor = 1; factor <= 5; ++factor)
            QCOMPARE(editor.child<QAction>(qPrintable(QStringLiteral("Multiply%1").arg(factor)))->isChecked(), factor == 3);
        // Zooming is a one-off action: the fill tool chosen before it stays current, with its
        // button still pressed and its cursor still on the canvas.
        QCOMPARE(editor.window().currentTool(), ToolKind::Fill);
        QCOMPARE(editor.child<ToolButton>("Button20")->picture(), toolPicture(ToolKind::Fill, true));
        QCOMPARE(editor.child<ToolButton>("Button18")->picture(), toolPicture(ToolKind::Zoom, false));
        QCOMPARE(editor.canvas()->cursor().hotSpot(), cursorHotSpot(EditorCursor::PaintCan));
        const QWidget* client = clientOf(editor);
        // The pop-up opens at the left edge of Picture3, 50 pixels down in the client area.
        QCOMPARE(popupAt, client->mapToGlobal(QPoint(editor.child<QWidget>("Picture3")->x(), 50)));
    }

    void scrollBarsFollowTheCanvas_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        // At the size set below the viewport is 442 - 83 = 359 wide and at most 352 - 113 = 239
        // high. A canvas of 130 x 50 fits, 390 x 150 at x3 is too wide, and 650 x 250 at x5 is too
        // large both ways.
        QTest::newRow("x1 fits") << 1 << false << false;
        QTest::newRow("x3 wider than the viewport") << 3 << true << false;
        QTest::newRow("x5 wider and taller") << 5 << true << true;
    }
    void scrollBarsFollowTheCanvas()
    {
        QFETCH(int, zoom);
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        EditorHarness editor(frameContext(130, 50));
        editor.window().resize(442, 352);
        editor.chooseZoom(zoom);
        const QWidget* viewport = editor.child<QWidget>("Picture1");
        const QSize canvas = editor.canvas()->size();
        QCOMPARE(canvas, QSize(130 * zoom, 50 * zoom));
        // The layout makes these true of the designed window.
        QCOMPARE(canvas.width() > viewport->width(), horizontal);
        QCOMPARE(canvas.height() > viewport->height(), vertical);
        auto* hScroll = editor.child<QScrollBar>("HScroll1");
        auto* vScroll = editor.child<QScrollBar>("VScroll1");
        QCOMPARE(hScroll->isEnabled(), horizontal);
        QCOMPARE(vScroll->isEnabled(), vertical);
        if (horizontal) {
            // The range is worked out from the viewport less 4 pixels. At x3 that gives 390 - (359
            // - 4) = 35, and at x5 650 - 355 = 295.
            QCOMPARE(hScroll->maximum(), canvas.width() - (viewport->width() - 4));
            hScroll->setValue(hScroll->maximum());
            QCOMPARE(editor.canvas()->x(), -hScroll->maximum());
        }
        if (vertical) {
            QCOMPARE(vScroll->maximum(), canvas.height() - (viewport->height() - 4));
            // Small enough to lie inside the range, which is at least 250 - (239 - 4) = 15 here.
            vScroll->setValue(7);
            QCOMPARE(editor.canvas()->y(), -7);
        }
    }

    // Opening the pop-up resets both scroll bars, even if it closes without a choice. The factor
    // and its check mark must stay.
    void dismissedZoomPopUpStillScrollsHome()
    {
        EditorHarness editor(frameContext(130, 50));
        editor.chooseZoom(5);
        auto* hScroll = editor.child<QScrollBar>("HScroll1");
        auto* vScroll = editor.child<QScrollBar>("VScroll1");
        hScroll->setValue(40);
        vScroll->setValue(30);
        // Proves that both values were accepted, so the zeros further down are a real change.
        QCOMPARE(editor.canvas()->pos(), QPoint(-40, -30));
        // 0 closes the pop-up without picking a factor.
        editor.chooseZoom(0);
        QCOMPARE(editor.window().zoom(), 5);
        QCOMPARE(hScroll->value(), 0);
        QCOMPARE(vScroll->value(), 0);
        QCOMPARE(editor.canvas()->pos(), QPoint(0, 0));
        QCOMPARE(editor.child<QAction>("Multiply5")->isChecked(), true);
    }

    void wheelScrollsOnlyEnabledBars()
    {
        EditorHarness editor(frameContext(130, 50));
        auto* vScroll = editor.child<QScrollBar>("VScroll1");
        auto* hScroll = editor.child<QScrollBar>("HScroll1");
        // At x1 the canvas fits and the bars are disabled. They still have a range, so the wheel
        // must be held back by their state and not by their limits.
        wheelOver(editor.canvas(), QPoint(0, -120));
        QCOMPARE(vScroll->value(), 0);
        QCOMPARE(editor.canvas()->pos(), QPoint(0, 0));

        editor.chooseZoom(5);
        wheelOver(editor.canvas(), QPoint(0, -120));
        QVERIFY(vScroll->value() > 0);
        QCOMPARE(editor.canvas()->y(), -vScroll->value());
        wheelOver(editor.canvas(), QPoint(-120, 0));
        QVERIFY(hScroll->value() > 0);
        QCOMPARE(editor.canvas()->x(), -hScroll->value());
        // Fifty notches up, far more than was scrolled down, so the value has to stop at the
        // minimum.
        wheelOver(editor.canvas(), QPoint(0, 120 * 50));
        QCOMPARE(vScroll->value(), 0);
    }

    void resizeLaysOutAroundTheViewport_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("designed size") << QSize(442, 352);
        QTest::newRow("larger") << QSize(700, 540);
        QTest::newRow("wide and low") << QSize(900, 260);
    }
    void resizeLaysOutAroundTheViewport()
    {
        QFETCH(QSize, size);
        EditorHarness editor(frameContext());
        editor.window().resize(size);
        // Lets the pending resize and layout events through before any geometry is read.
        QCoreApplication::processEvents();
        const QWidget* client = clientOf(editor);
        const int width = client->width();
        const int height = client->height();
        QCOMPARE(width, size.width());
        // At width 442 the viewport covers x 8 to 366, the vertical bar 368 to 384, and Picture3
        // starts at 388. The 83 is what the parts to the left and right of the viewport take up.
        const QRect viewport(8, 8, width - 83, height - 113);
        QCOMPARE(editor.child<QWidget>("Picture1")->geometry(), viewport);
        QCOMPARE(editor.child<QWidget>("Picture3")->geometry(), QRect(width - 54, 8, 54, viewport.height()));
        // QRect::right() is x + width - 1, so adding 2 leaves one free pixel between viewport and
        // bar. The horizontal bar is placed the same way through bottom().
        QCOMPARE(editor.child<QWidget>("VScroll1")->geometry(), QRect(viewport.right() + 2, 8, 17, viewport.height()));
        QCOMPARE(editor.child<QWidget>("HScroll1")->geometry(), QRect(8, viewport.bottom() + 2, viewport.width(), 17));
        QCOMPARE(editor.child<QWidget>("Picture2")->geometry(), QRect(0, height - 84, width, 84));
        // RightColour keeps its distance from the right edge, so x is 380 at width 442. LeftColour
        // has the same rectangle at all sizes.
        QCOMPARE(editor.child<QWidget>("RightColour")->geometry(), QRect(2 + width - 64, 2 + 16, 45, 45));
        QCOMPARE(editor.child<QWidget>("LeftColour")->geometry(), QRect(2 + 8, 2 + 8, 25, 25));
    }

    void tinyWindowKeepsTheLastSizesThatFitted()
    {
        EditorHarness editor(frameContext());
        editor.window().resize(442, 352);
        // The size to be kept, read while the window is still large enough for the viewport sums
        // to be positive.
        const QSize before = editor.child<QWidget>("Picture1")->size();
        editor.window().resize(70, 120);
        QCoreApplication::processEvents();
        const QWidget* client = clientOf(editor);
        // The case needs both sums negative: a client width under 83 and a client height under
        // 113. A platform may refuse so small a window, and then there is nothing to test.
        if (client->width() - 83 >= 0 || client->height() - 113 >= 0)
            QSKIP("the window could not be made small enough");
        // The viewport keeps its last valid size, while parts that are merely moved still follow
        // the window.
        QCOMPARE(editor.child<QWidget>("Picture1")->size(), before);
        QCOMPARE(editor.child<QWidget>("Picture3")->x(), client->width() - 54);
    }

    // Saves the window at zoom 1 and 4 when QUILLMARK_EDITOR_SHOTS names a
    // folder, and checks that the grab shows the frame's entries at the gamma.
    void grabShowsTheZoomedFrame_data()
    {
        QTest::addColumn<int>("gamma");
        QTest::newRow("gamma 0") << 0;
        QTest::newRow("gamma 25") << 25;
    }
    void grabShowsTheZoomedFrame()
    {
        QFETCH(int, gamma);
        const QByteArray table = distinctColourTable();
        const EditorContext context =
            contextFor(patternImage(64, 32), table, {}, 0, QStringLiteral("FRAME.PIX"), gamma);
        EditorHarness editor(context);
        // Empty when the variable is not set; the colours are then checked without saving any
        // picture.
        const QString folder = qEnvironmentVariable("QUILLMARK_EDITOR_SHOTS");
        for (const int zoom : {1, 4}) {
            editor.chooseZoom(zoom);
            const QImage shot = editor.window().grab().toImage();
            // The grab covers the whole window, so the canvas offset has to be added to each
            // sample point.
            const QPoint canvasAt = editor.canvas()->mapTo(&editor.window(), QPoint(0, 0));
            // Samples the last pixel of a zoomed block: (63, 31) at zoom 4 is (255, 127) on the
            // canvas, its bottom right corner. Going through QColor makes the alpha opaque, so
            // only the colours are compared.
            for (const QPoint pixel : {QPoint(0, 0), QPoint(5, 3), QPoint(63, 31)})
                QCOMPARE(QColor(shot.pixel(canvasAt + pixel * zoom + QPoint(zoom - 1, zoom - 1))).rgb(),
                         tableColour(table, context.frame.at(pixel.x(), pixel.y()), gamma));
            if (!folder.isEmpty())
                QVERIFY(shot.save(
                    QDir(folder).filePath(QStringLiteral("editor-gamma%1-zoom%2.png").arg(gamma).arg(zoom))));
        }
    }
};

QTEST_MAIN(TestEditorView)
#include "tst_editor_view.moc"
