/*
 * Drives the main window with clicks, a wheel event and scroll bar values, then checks the zoomed
 * picture view, its pop-up menu and the full-screen window by position, visibility and enabled
 * state. Every test builds its own MainWindowFixture, so no window or file carries over from one
 * to the next. Tests that need a picture keep the order addPix, open, clickFile and only then zoom
 * or measure, because the view takes its size from the frame on show. Widgets are mostly found by
 * object name, so renaming one in the window breaks the tests that look it up.
 */
#include "MainWindowFixture.h"

#include "ui/main/FullScreen.h"
#include "ui/main/ImageView.h"
#include "ui/common/PictureBox.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace quill;
using quill::test::MainWindowFixture;
using quill::test::patternFrame;

namespace {

// The click at (2, 2) lies inside even a 16 x 16 picture at zoom 1. The menu is returned without
// waiting for it to open, so a caller has to wait for isVisible() itself.
QMenu* popupMenu(MainWindowFixture& f, int zoom)
{
    f.child<QScrollBar>("Zoom")->setValue(zoom);
    auto* stretch = f.child<StretchImage>("StretchImage");
    QTest::mouseClick(stretch, Qt::RightButton, {}, QPoint(2, 2));
    return f.child<QMenu>("ImageOps");
}

// Gives null when the menu has no action of that object name, so the name passed must be one the
// menu really holds.
QAction* item(QMenu* menu, const char* name)
{
    return menu->findChild<QAction*>(QLatin1String(name));
}

} // namespace

class TestImageView : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row, so
    // the two names must change together.
    void layout_data();
    void layout();
    void popupMenuFollowsTheZoom_data();
    void popupMenuFollowsTheZoom();
    void noMenuBeforeAFile();
    void fullScreenShowsTheFrameAndClosesOnAnyInput_data();
    void fullScreenShowsTheFrameAndClosesOnAnyInput();
    void wheelPansATallView();
};

// Sizes are in frame pixels, before zoom: 320 x 100 at zoom 3 becomes 960 x 300, too wide for the
// space beside the panel but not too tall. The expected flags hold only for the 1000 x 700 window
// that layout() sets.
void TestImageView::layout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("horizontal");
    QTest::newRow("64 x 64 at zoom 3 fits") << 64 << 64 << 3 << false << false;
    QTest::newRow("wider than the panel") << 320 << 100 << 3 << false << true;
    QTest::newRow("taller than the window") << 100 << 320 << 3 << true << false;
    QTest::newRow("both") << 320 << 200 << 5 << true << true;
    QTest::newRow("both, just past the panel and the bottom") << 240 << 225 << 3 << true << true;
    QTest::newRow("both at zoom 1, overhangs not a multiple of 3") << 760 << 701 << 1 << true << true;
    QTest::newRow("taller at zoom 1, overhang not a multiple of 3") << 300 << 680 << 1 << true << false;
}

void TestImageView::layout()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, zoom);
    QFETCH(bool, vertical);
    QFETCH(bool, horizontal);
    MainWindowFixture f;
    f.addPix(QStringLiteral("ONE.PIX"), {patternFrame("ONE.PIX", width, height)});
    MainWindow& form = f.open();
    // The 1000 and 700 in the checks below are this size and must change with it.
    form.resize(1000, 700);
    f.clickFile(QStringLiteral("ONE.PIX"));
    f.child<QScrollBar>("Zoom")->setValue(zoom);
    QCOMPARE(f.child<QLabel>("ZoomAmount")->text(), QStringLiteral("(%1x)").arg(zoom));

    auto* view = f.child<ImageView>("ScrollPic");
    StretchImage* stretch = view->stretchImage();
    QCOMPARE(stretch->size(), QSize(width * zoom, height * zoom));
    QCOMPARE(view->verticalBar()->isVisible(), vertical);
    QCOMPARE(view->horizontalBar()->isVisible(), horizontal);
    QCOMPARE(view->block()->isVisible(), vertical || horizontal);

    // The panel keeps 280 pixels at the right, which puts its left edge at 720.
    const int containerLeft = f.child<QGroupBox>("Container")->x();
    QCOMPARE(containerLeft, 1000 - 280);
    RangeScrollBar* vbar = view->verticalBar();
    RangeScrollBar* hbar = view->horizontalBar();
    if (horizontal) {
        QCOMPARE(view->x() + view->width(), containerLeft);
        QCOMPARE(view->block()->x(), hbar->width());
        // At the bar's far end the picture's right edge is in view, at most
        // one scroll unit short of what the vertical bar (or the view) leaves.
        QVERIFY(hbar->rangeMaximum() < hbar->rangeMinimum());
        // The range runs downwards, its maximum lying below its minimum, because panning right
        // moves the picture to a smaller x. The picture's offset is the bar's value times the
        // scroll unit, so -10 would mean ten units to the left.
        hbar->setRangeValue(hbar->rangeMaximum());
        QCOMPARE(stretch->x(), hbar->rangeMaximum() * ImageView::kScrollUnit);
        // Room for the vertical bar is kept free even while it is hidden. A negative shortBy would
        // leave part of the picture out of reach; a whole unit or more would mean one step too
        // many. With a unit of 3, an overhang of 100 takes 34 steps, or 102 pixels, and leaves 2.
        const int visibleRight = vertical ? vbar->x() : view->width() - vbar->width();
        const int shortBy = visibleRight - (stretch->x() + stretch->width());
        QVERIFY2(shortBy >= 0 && shortBy < ImageView::kScrollUnit, qPrintable(QString::number(shortBy)));
    }
    if (vertical) {
        // Subtracting view->y() turns the window's height into the view's coordinates. The
        // vertical bar ends a horizontal bar's height and 4 pixels above the bottom, whether or
        // not the horizontal bar is shown.
        QCOMPARE(vbar->y() + vbar->height(), 700 - view->y() - hbar->height() - 4);
        QVERIFY(vbar->rangeMaximum() < vbar->rangeMinimum());
        vbar->setRangeValue(vbar->rangeMaximum());
        QCOMPARE(stretch->y(), vbar->rangeMaximum() * ImageView::kScrollUnit);
        // With both bars the horizontal one covers the rows below its top.
        const int visibleBottom = horizontal ? hbar->y() : 700 - view->y() - hbar->height();
        const int shortBy = visibleBottom - (stretch->y() + stretch->height());
        QVERIFY2(shortBy >= 0 && shortBy < ImageView::kScrollUnit, qPrintable(QString::number(shortBy)));
    }
}

void TestImageView::popupMenuFollowsTheZoom_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("zoomOut");
    QTest::addColumn<bool>("zoomIn");
    QTest::newRow("zoom 1") << 1 << false << true;
    QTest::newRow("zoom 3") << 3 << true << true;
    QTest::newRow("zoom 5") << 5 << true << false;
}

void TestImageView::popupMenuFollowsTheZoom()
{
    QFETCH(int, zoom);
    QFETCH(bool, zoomOut);
    QFETCH(bool, zoomIn);
    MainWindowFixture f;
    f.addPix(QStringLiteral("ONE.PIX"), {patternFrame("ONE.PIX", 16, 16)});
    f.open();
    f.clickFile(QStringLiteral("ONE.PIX"));
    QMenu* menu = popupMenu(f, zoom);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(item(menu, "ZoomOutItem")->isEnabled(), zoomOut);
    QCOMPARE(item(menu, "ZoomInItem")->isEnabled(), zoomIn);
    QVERIFY(item(menu, "ViewFullScreenItem")->isEnabled());
    QVERIFY(item(menu, "ImportItem")->isEnabled());
    QVERIFY(!item(menu, "SetTileItem")->isEnabled());
    QVERIFY(!item(menu, "SetCenterItem")->isEnabled());
    // Zooming in is taken wherever it is enabled, so the rows go from 1 to 2, 3 to 4 and 5 to 4.
    // trigger() needs no open menu, which is why it can be hidden first.
    QAction* change = zoomIn ? item(menu, "ZoomInItem") : item(menu, "ZoomOutItem");
    menu->hide();
    change->trigger();
    QCOMPARE(f.child<QScrollBar>("Zoom")->value(), zoom + (zoomIn ? 1 : -1));
}

void TestImageView::noMenuBeforeAFile()
{
    MainWindowFixture f;
    f.open();
    QTest::mouseClick(f.child<StretchImage>("StretchImage"), Qt::RightButton);
    // There is no event to wait for when nothing should happen, so a menu that opens late gets 50
    // ms to show itself.
    QTest::qWait(50);
    QVERIFY(!f.child<QMenu>("ImageOps")->isVisible());
}

void TestImageView::fullScreenShowsTheFrameAndClosesOnAnyInput_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("key") << 0;
    QTest::newRow("left click on the black") << 1;
    QTest::newRow("right click on the picture") << 2;
}

void TestImageView::fullScreenShowsTheFrameAndClosesOnAnyInput()
{
    QFETCH(int, how);
    MainWindowFixture f;
    // Larger than the offscreen screen, so it must hang over both edges alike.
    f.addPix(QStringLiteral("BIG.PIX"), {patternFrame("BIG.PIX", 1000, 30)});
    f.open();
    f.clickFile(QStringLiteral("BIG.PIX"));
    QTest::mouseClick(f.child<QPushButton>("FullScreenButton"), Qt::LeftButton);
    auto* window = f.form().findChild<FullScreen*>(QStringLiteral("FullScreen"));
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());
    PictureBox* picture = window->picture();
    QCOMPARE(picture->picture(), f.child<PictureBox>("PIXImage")->picture());
    const QSize screen = window->screen()->size();
    // Half of 1000 x 30 is 500 and 15, so this is the centred position. On a screen 800 wide, x is
    // 400 - 500 = -100, and 100 pixels hang over at either side.
    QCOMPARE(picture->pos(), QPoint(screen.width() / 2 - 500, screen.height() / 2 - 15));

    // The window may be deleted when it closes; the guard then turns null where the plain pointer
    // would dangle. Deleted and hidden both count as closed.
    QPointer<FullScreen> guard(window);
    // The point (1, 1) is on the black because the picture covers only 30 rows around mid-height.
    // The last case aims at the picture's centre in the window's coordinates, as the click goes to
    // the window.
    if (how == 0)
        QTest::keyClick(window, Qt::Key_A);
    else if (how == 1)
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(1, 1));
    else
        QTest::mouseClick(window, Qt::RightButton, {}, picture->geometry().center());
    QTRY_VERIFY(guard.isNull() || !guard->isVisible());
}

void TestImageView::wheelPansATallView()
{
    MainWindowFixture f;
    f.addPix(QStringLiteral("TALL.PIX"), {patternFrame("TALL.PIX", 40, 700)});
    f.open().resize(1000, 500);
    f.clickFile(QStringLiteral("TALL.PIX"));
    auto* view = f.child<ImageView>("ScrollPic");
    QVERIFY(view->verticalBar()->isVisible());
    const int before = view->stretchImage()->y();
    // An angle delta of -120 is one wheel notch down, which must move the picture up, to a smaller
    // y. At 700 rows it is taller than the 500-pixel window even at zoom 1.
    QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    QVERIFY(view->stretchImage()->y() < before);
}

QTEST_MAIN(TestImageView)
#include "tst_imageview.moc"
