#include "MainWindowFixture.h"

#include "images/ImageConvert.h"
#include "ui/common/PictureBox.h"
#include "ui/game/GameLocator.h"
#include "ui/main/FrameCombo.h"
#include "ui/main/ImageView.h"
#include "ui/main/StatusStrip.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

using namespace quill;
using quill::test::MainWindowFixture;
using quill::test::patternFrame;
using quill::test::patternImage;

namespace {

// What the zoomed view must show: the whole frame converted, then every pixel
// repeated `zoom` times each way; `part` of that (all of it when empty).
QImage replicated(const IndexedImage& frame, const Palette& palette, int zoom, QRect part = {})
{
    if (part.isEmpty())
        part = QRect(0, 0, frame.width * zoom, frame.height * zoom);
    const QImage whole = toQImage(frame, palette).convertToFormat(QImage::Format_RGB32);
    QImage out(part.size(), QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, whole.pixel((part.x() + x) / zoom, (part.y() + y) / zoom));
    return out;
}

QImage grabbed(QWidget* widget, const QRect& part)
{
    return widget->grab(part).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestFrameView : public QObject {
    Q_OBJECT

private slots:
    void viewPaintsTheFrameAtEveryZoom_data();
    void viewPaintsTheFrameAtEveryZoom();
    void stretchToAnySizeMatchesTheWholeDrawing_data();
    void stretchToAnySizeMatchesTheWholeDrawing();
    void picturesAreTheFrameAndKeepIt();
    void frameCutShortShowsItsRowsAndZeros();
    void tmpBmpFailureIsReportedAndThePictureStays();
    void tmpBmpWaitsForTheFirstPaintYetIsNeverLost();
    void frameChosenDuringTheFirstPaintEndsInTmpBmp();
};

void TestFrameView::viewPaintsTheFrameAtEveryZoom_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QRect>("part"); // of the zoomed view; empty: all of it
    for (int zoom = 1; zoom <= 5; ++zoom) {
        QTest::addRow("13 x 7 at zoom %d", zoom) << 13 << 7 << zoom << QRect();
        QTest::addRow("37 x 21 at zoom %d", zoom) << 37 << 21 << zoom << QRect();
        // Exposed parts that start and end inside a zoomed pixel.
        QTest::addRow("37 x 21 at zoom %d, an odd part", zoom) << 37 << 21 << zoom << QRect(zoom * 3 + zoom / 2, 1, zoom * 9 + 1, zoom * 5 - 1);
    }
    QTest::newRow("one column at zoom 4") << 1 << 9 << 4 << QRect();
    QTest::newRow("3001 x 1999 at zoom 5, a far corner") << 3001 << 1999 << 5 << QRect(3001 * 5 - 203, 1999 * 5 - 151, 203, 151);
}

// Only the exposed part is converted and scaled; it must still give exactly
// the pixels the whole frame converted and replicated gives.
void TestFrameView::viewPaintsTheFrameAtEveryZoom()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, zoom);
    QFETCH(QRect, part);
    MainWindowFixture f;
    const PixFrame frame = patternFrame("ODD.PIX", width, height, 5);
    f.addPix(QStringLiteral("ODD.PIX"), {frame});
    f.open();
    f.clickFile(QStringLiteral("ODD.PIX"));
    f.child<QScrollBar>("Zoom")->setValue(zoom);

    StretchImage* stretch = f.child<ImageView>("ScrollPic")->stretchImage();
    QCOMPARE(stretch->size(), QSize(width * zoom, height * zoom));
    const QRect shown = part.isEmpty() ? stretch->rect() : part;
    const QImage expected = replicated(frame.image, f.state().palette(), zoom, shown);
    QCOMPARE(grabbed(stretch, shown), expected);
}

void TestFrameView::stretchToAnySizeMatchesTheWholeDrawing_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("part");
    QTest::newRow("13 x 7 into 40 x 25") << QSize(40, 25) << QRect();
    QTest::newRow("13 x 7 into 40 x 25, a part") << QSize(40, 25) << QRect(7, 3, 19, 11);
    QTest::newRow("13 x 7 shrunk into 9 x 5") << QSize(9, 5) << QRect();
    QTest::newRow("13 x 7 unscaled, a part") << QSize(13, 7) << QRect(2, 1, 5, 4);
}

// The preview's thumbnails stretch to slots of their own size: the part drawn
// for an exposure lands where the whole picture's drawing puts it.
void TestFrameView::stretchToAnySizeMatchesTheWholeDrawing()
{
    QFETCH(QSize, size);
    QFETCH(QRect, part);
    QList<QRgb> colours(256);
    for (int k = 0; k < 256; ++k)
        colours[k] = qRgb(k, (k * 5) & 0xFF, 255 - k);
    const IndexedImage image = patternImage(13, 7, 2);
    const QImage source = pictureOver(image, colours);

    StretchImage stretch;
    stretch.resize(size);
    stretch.setPicture(source);
    QImage whole(size, QImage::Format_RGB32);
    whole.fill(Qt::black);
    {
        QPainter painter(&whole);
        painter.drawImage(QRect(QPoint(), size), source);
    }
    const QRect shown = part.isEmpty() ? QRect(QPoint(), size) : part;
    // The widget's own background under a shrunken picture is not part of the check.
    QImage drawn(shown.size(), QImage::Format_RGB32);
    drawn.fill(Qt::black);
    {
        QPainter painter(&drawn);
        stretch.render(&painter, QPoint(), QRegion(shown), QWidget::DrawChildren);
    }
    QCOMPARE(drawn, whole.copy(shown));

    PictureBox box;
    box.setPicture(source);
    QCOMPARE(box.size(), QSize(13, 7));
    QCOMPARE(grabbed(&box, QRect(3, 2, 6, 4)), source.convertToFormat(QImage::Format_RGB32).copy(3, 2, 6, 4));
}

// The pictures read as the frame in the chosen colours; once the frame is on
// show they hold bytes of their own, so another program rewriting the file in
// place does not reach them.
void TestFrameView::picturesAreTheFrameAndKeepIt()
{
    MainWindowFixture f;
    const QList<PixFrame> frames = {patternFrame("ROAD.PIX", 64, 32), patternFrame("ODD.PIX", 13, 7, 1)};
    f.addPix(QStringLiteral("ROADS.PIX"), frames);
    f.open();
    f.clickFile(QStringLiteral("ROADS.PIX"));
    f.chooseEntry(1);
    f.child<QScrollBar>("GammaLevel")->setValue(9);
    f.child<QScrollBar>("Zoom")->setValue(2);

    const QImage expected = toQImage(frames[1].image, f.state().palette());
    StretchImage* stretch = f.child<ImageView>("ScrollPic")->stretchImage();
    auto check = [&] {
        const QImage picture = f.child<PictureBox>("PIXImage")->picture();
        QCOMPARE(picture, expected);
        QCOMPARE(picture.colorTable(), expected.colorTable());
        QCOMPARE(stretch->picture(), expected);
        QCOMPARE(grabbed(stretch, stretch->rect()), replicated(frames[1].image, f.state().palette(), 2));
    };
    check();
    f.form().waitForRendering();
    QCoreApplication::processEvents();

    const QString path = f.pixelmap() + QStringLiteral("ROADS.PIX");
    QByteArray file = test::readFileOrFail(path);
    const FrameLocation shown = indexFrames(file).frames.value(1);
    file.replace(shown.pixelOffset, shown.pixelCount(), QByteArray(shown.pixelCount(), '\x05'));
    QFile inPlace(path);
    QVERIFY(inPlace.open(QIODevice::ReadWrite));
    QCOMPARE(inPlace.write(file), file.size());
    inPlace.close();
    check();
}

void TestFrameView::frameCutShortShowsItsRowsAndZeros()
{
    MainWindowFixture f;
    const PixFrame frame = patternFrame("CUT.PIX", 11, 6, 4);
    const QByteArray file = encodePix({frame});
    // Cut inside the fourth row.
    const qsizetype cut = qsizetype(indexFrames(file).frames.value(0).pixelOffset) + 11 * 4 - 5;
    test::writeFileOrFail(f.pixelmap() + QStringLiteral("CUT.PIX"), file.left(cut));
    f.open();
    f.clickFile(QStringLiteral("CUT.PIX"));
    QCOMPARE(f.child<QLabel>("IDim")->text(), QStringLiteral("Dimensions: 11x6"));

    IndexedImage expected = frame.image;
    std::fill(expected.pixels.begin() + 11 * 4 - 5, expected.pixels.end(), '\0');
    QCOMPARE(f.child<PictureBox>("PIXImage")->picture(), toQImage(expected, f.state().palette()));
    QCOMPARE(f.tmpBmp(), encodeBmp(expected, f.state().palette().colourTable()));
}

// tmp.bmp is written after the frame is on show; when that fails the status
// strip says why, and the frame stays on show.
void TestFrameView::tmpBmpFailureIsReportedAndThePictureStays()
{
    MainWindowFixture f;
    f.addPix(QStringLiteral("ROADS.PIX"), {patternFrame("ROAD.PIX", 16, 8)});
    QVERIFY(QDir().mkpath(f.appDir() + QStringLiteral("tmp.bmp"))); // a folder cannot be replaced by a file
    f.open();
    f.clickFile(QStringLiteral("ROADS.PIX"));
    f.form().waitForRendering();
    QCOMPARE(f.child<PictureBox>("PIXImage")->picture().size(), QSize(16, 8));
    auto* message = f.child<StatusStrip>("Message");
    QTRY_VERIFY(message->lines().value(0).contains(QLatin1String("tmp.bmp")));
    QCOMPARE(message->lines().size(), 1);
    QVERIFY(QFileInfo(f.appDir() + QStringLiteral("tmp.bmp")).isDir());
}


// tmp.bmp is left until the window has first been painted, so a large frame
// reaches the screen sooner; a window that goes unpainted still writes it.
void TestFrameView::tmpBmpWaitsForTheFirstPaintYetIsNeverLost()
{
    MainWindowFixture f;
    const PixFrame frame = patternFrame("ROAD.PIX", 16, 8);
    f.addPix(QStringLiteral("ROADS.PIX"), {frame});
    const QString tmp = f.appDir() + QStringLiteral("tmp.bmp");
    {
        MainWindow unseen(f.state());
        QCOMPARE(unseen.load(f.appDir(), QStringLiteral("ROADS")), StartupOutcome::Located);
        // Ample time for a write begun at once to have landed.
        QTest::qWait(100);
        QVERIFY(!QFileInfo::exists(tmp));
    }
    QCOMPARE(test::readFileOrFail(tmp), encodeBmp(frame.image, f.state().palette().colourTable()));

    QVERIFY(QFile::remove(tmp));
    MainWindow shown(f.state());
    QCOMPARE(shown.load(f.appDir(), QStringLiteral("ROADS")), StartupOutcome::Located);
    QVERIFY(!QFileInfo::exists(tmp));
    shown.show();
    // Written without anyone waiting for it: the paint alone lets it go.
    QTRY_VERIFY(QFileInfo::exists(tmp));
    QCOMPARE(test::readFileOrFail(tmp), encodeBmp(frame.image, f.state().palette().colourTable()));
}

// The second frame is chosen while the first paint is on, so its tmp.bmp is
// asked for before the kept one for the first frame has run: the file must
// still end with the frame on show.
void TestFrameView::frameChosenDuringTheFirstPaintEndsInTmpBmp()
{
    MainWindowFixture f;
    const PixFrame first = patternFrame("A.PIX", 16, 8, 1);
    const PixFrame second = patternFrame("B.PIX", 16, 8, 7);
    f.addPix(QStringLiteral("ROADS.PIX"), {first, second});
    MainWindow form(f.state());
    QCOMPARE(form.load(f.appDir(), QStringLiteral("ROADS")), StartupOutcome::Located);
    auto* combo = form.findChild<FrameCombo*>(QStringLiteral("Combo1"));
    QVERIFY(combo);
    class ChooseDuringPaint : public QObject {
    public:
        explicit ChooseDuringPaint(FrameCombo* frames) : m_frames(frames) {}
        bool chosen = false;

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (!chosen && event->type() == QEvent::Paint) {
                chosen = true;
                QMetaObject::invokeMethod(m_frames, [frames = m_frames] {
                    emit frames->aboutToDropDown();
                    emit frames->activated(1);
                }, Qt::QueuedConnection);
            }
            return false;
        }

    private:
        FrameCombo* m_frames;
    } chooser(combo);
    qApp->installEventFilter(&chooser);
    form.show();
    QTRY_VERIFY(chooser.chosen);
    QTRY_COMPARE(combo->currentIndex(), 1);
    qApp->removeEventFilter(&chooser);
    form.waitForRendering();
    QCOMPARE(test::readFileOrFail(f.appDir() + QStringLiteral("tmp.bmp")), encodeBmp(second.image, f.state().palette().colourTable()));
}

QTEST_MAIN(TestFrameView)
#include "tst_frameview.moc"
