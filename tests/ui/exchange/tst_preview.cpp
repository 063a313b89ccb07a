/*
 * Drives the thumbnail sheet from the main window's own button and checks both what the sheet
 * shows and what the main window shows once it has closed. Apart from the position table, a test
 * puts a generated PIX file into a fixture, opens the main window, clicks the file and hands its
 * steps to runPreview. Results needed after the sheet has closed are written through captured
 * references. Where a message box is expected, its answer is armed before runPreview, since the
 * box comes up while the sheet is being built.
 */
#include "MainWindowFixture.h"
#include "ModalDriver.h"

#include "ui/exchange/Preview.h"
#include "core/pix/BmpWriter.h"
#include "ui/main/FrameCombo.h"
#include "ui/common/PictureBox.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

// Names and sizes follow the index, so frame 4 is F4.PIX at 12 by 7 (8 + 4, 6 + 1). Sizes repeat
// every 15 frames, so a size alone does not identify a frame.
QList<PixFrame> numberedFrames(int count)
{
    QList<PixFrame> frames;
    for (int k = 0; k < count; ++k)
        frames.append(patternFrame("F" + QByteArray::number(k) + ".PIX", 8 + k % 5, 6 + k % 3, k));
    return frames;
}

// Opens the preview; `steps` run in it, then it is closed (unless a step
// already closed it with a click).
void runPreview(MainWindowFixture& f, const std::function<void(Preview*)>& steps)
{
    // Registered before the click below, because that click does not return until the modal window
    // has closed.
    onNextModal([steps](QWidget* window) {
        auto* preview = qobject_cast<Preview*>(window);
        if (!preview) {
            auto* box = qobject_cast<QMessageBox*>(window);
            qWarning("unexpected %s: %s", window->metaObject()->className(), box ? qPrintable(box->text()) : "");
            return;
        }
        // A failing QVERIFY or QCOMPARE inside a step returns from the step only, so the sheet is
        // still closed afterwards. The visibility test skips Command1 when a thumbnail click has
        // already closed the window.
        steps(preview);
        if (preview->isVisible())
            clickButton(preview, "Command1");
    });
    QTest::mouseClick(f.child<QPushButton>("PreviewButton"), Qt::LeftButton);
}

// Slots count from 1 and frames from 0, so slot 5 stands for frame 4.
void clickThumbnail(Preview* preview, int n)
{
    QTest::mouseClick(preview->findChild<StretchImage*>(QStringLiteral("Stretched%1").arg(n)), Qt::LeftButton);
}

} // namespace

class TestPreview : public QObject {
    Q_OBJECT

private slots:
    void gridPositions_data();
    void gridPositions();
    void sheetShowsEveryFrame();
    void sheetLeavesTmpBmpHoldingTheLastFrame();
    void tmpBmpThatCannotBeWrittenIsReported();
    void clickShowsThatFrame();
    void sheetIsKeptUntilTheFileChanges();
    void moreFramesThanSlots();
};

void TestPreview::gridPositions_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QPoint>("at");
    // Six slots to a row, 72 pixels apart across and 80 down, starting at (8, 8). For slot 196,
    // 195 = 32 * 6 + 3, which gives x = 8 + 3 * 72 = 224 and y = 8 + 32 * 80 = 2568.
    QTest::newRow("first") << 1 << QPoint(8, 8);
    QTest::newRow("sixth ends the row") << 6 << QPoint(368, 8);
    QTest::newRow("seventh starts the second row") << 7 << QPoint(8, 88);
    QTest::newRow("thirteenth") << 13 << QPoint(8, 168);
    QTest::newRow("last slot") << 196 << QPoint(224, 2568);
}

void TestPreview::gridPositions()
{
    QFETCH(int, n);
    QFETCH(QPoint, at);
    QCOMPARE(Preview::thumbnailPosition(n), at);
}

void TestPreview::sheetShowsEveryFrame()
{
    MainWindowFixture f;
    f.addPix(QStringLiteral("SEVEN.PIX"), numberedFrames(7));
    f.open();
    f.clickFile(QStringLiteral("SEVEN.PIX"));
    runPreview(f, [](Preview* preview) {
        QCOMPARE(preview->findChild<QLabel*>(QStringLiteral("FrameCount"))->text(), QStringLiteral("# Frames: 7"));
        QCOMPARE(preview->findChild<QLabel*>(QStringLiteral("CurFile"))->text(), QStringLiteral("SEVEN.PIX"));
        // The seventh frame is the first to wrap. Slot 8 has no frame, but its widget must exist
        // all the same: it is hidden, not absent.
        auto* seventh = preview->findChild<StretchImage*>(QStringLiteral("Stretched7"));
        QVERIFY(seventh->isVisible());
        QCOMPARE(seventh->geometry(), QRect(8, 88, 64, 64));
        QVERIFY(!preview->findChild<StretchImage*>(QStringLiteral("Stretched8"))->isVisible());
        // The caption drops the extension and sits directly under its thumbnail: 8 + 64 = 72.
        auto* caption = preview->findChild<QLabel*>(QStringLiteral("FrameCaption1"));
        QCOMPARE(caption->text(), QStringLiteral("F0"));
        QCOMPARE(caption->pos(), QPoint(8, 72));
    });
    // Closing the sheet without a choice leaves the full list in place and the first frame
    // selected.
    auto* combo = f.child<FrameCombo>("Combo1");
    QCOMPARE(combo->count(), 7);
    QCOMPARE(combo->currentText(), QStringLiteral("F0.PIX"));
}

// The sheet renders through tmp.bmp as the main window does, and leaves it
// holding the last frame in the colours on show.
void TestPreview::sheetLeavesTmpBmpHoldingTheLastFrame()
{
    MainWindowFixture f;
    const QList<PixFrame> frames = numberedFrames(7);
    f.addPix(QStringLiteral("SEVEN.PIX"), frames);
    f.open();
    f.clickFile(QStringLiteral("SEVEN.PIX"));
    // The main window writes tmp.bmp too, so its rendering has to finish first or it could
    // overwrite what the sheet leaves there.
    f.form().waitForRendering();
    QByteArray written;
    // Read while the sheet is still open, before anything the main window renders after the close
    // can replace the file.
    runPreview(f, [&](Preview*) { written = f.tmpBmp(); });
    QCOMPARE(written, encodeBmp(frames.last().image, f.state().palette().colourTable()));
}

// A tmp.bmp the sheet cannot write is a failure of the build: the user sees
// it, and the thumbnails stay.
void TestPreview::tmpBmpThatCannotBeWrittenIsReported()
{
    MainWindowFixture f;
    f.addPix(QStringLiteral("SEVEN.PIX"), numberedFrames(7));
    f.open();
    f.clickFile(QStringLiteral("SEVEN.PIX"));
    f.form().waitForRendering();
    // A folder in tmp.bmp's place: no write can replace it.
    const QString tmp = f.appDir() + QStringLiteral("tmp.bmp");
    // Removing a missing file fails, so the finished rendering above is also what guarantees that
    // there is a tmp.bmp to take away.
    QVERIFY(QFile::remove(tmp));
    QVERIFY(QDir().mkdir(tmp));
    SeenMessage seen;
    answerNextMessage(QMessageBox::Ok, &seen);
    runPreview(f, [&](Preview* preview) {
        // The box was raised and answered during the build, so it has been seen by the time this
        // step runs.
        QVERIFY(seen.shown);
        QCOMPARE(preview->findChild<QLabel*>(QStringLiteral("FrameCount"))->text(), QStringLiteral("# Frames: 7"));
        QVERIFY(preview->findChild<StretchImage*>(QStringLiteral("Stretched7"))->isVisible());
    });
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QVERIFY2(seen.text.contains(QStringLiteral("tmp.bmp")), qPrintable(seen.text));
}

void TestPreview::clickShowsThatFrame()
{
    MainWindowFixture f;
    f.addPix(QStringLiteral("SEVEN.PIX"), numberedFrames(7));
    f.open();
    f.clickFile(QStringLiteral("SEVEN.PIX"));
    runPreview(f, [](Preview* preview) { clickThumbnail(preview, 5); });
    QCOMPARE(f.form().currentFrame(), 4);
    QCOMPARE(f.child<FrameCombo>("Combo1")->currentText(), QStringLiteral("F4.PIX"));
    QCOMPARE(f.child<PictureBox>("PIXImage")->picture().size(), QSize(8 + 4 % 5, 6 + 4 % 3));
}

void TestPreview::sheetIsKeptUntilTheFileChanges()
{
    MainWindowFixture f;
    f.addPix(QStringLiteral("SEVEN.PIX"), numberedFrames(7));
    f.open();
    f.clickFile(QStringLiteral("SEVEN.PIX"));
    runPreview(f, [](Preview* preview) { clickThumbnail(preview, 3); });
    // Moves the main window off frame 2, so that finding it there again can only be the work of
    // the kept sheet.
    f.chooseEntry(0);
    // Reopened without a click: the kept sheet still holds the last choice.
    runPreview(f, [](Preview*) {});
    QCOMPARE(f.form().currentFrame(), 2);

    // A changed file (another modification time) gets a new sheet.
    QList<PixFrame> changed = numberedFrames(7);
    changed.removeLast();
    f.addPix(QStringLiteral("SEVEN.PIX"), changed);
    QFile file(f.pixelmap() + QStringLiteral("SEVEN.PIX"));
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Set a minute ahead so that the time differs even when both versions are written within one
    // tick of the file system's clock.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    // Back to frame 0. A sheet wrongly kept would bring back its old choice, frame 2, on closing.
    f.chooseEntry(0);
    runPreview(f, [](Preview* preview) {
        QCOMPARE(preview->findChild<QLabel*>(QStringLiteral("FrameCount"))->text(), QStringLiteral("# Frames: 6"));
    });
    QCOMPARE(f.form().currentFrame(), 0);
}

void TestPreview::moreFramesThanSlots()
{
    MainWindowFixture f;
    f.addPix(QStringLiteral("MANY.PIX"), numberedFrames(200));
    f.open();
    f.clickFile(QStringLiteral("MANY.PIX"));
    SeenMessage seen;
    answerNextMessage(QMessageBox::Ok, &seen);
    runPreview(f, [&](Preview* preview) {
        // The message about the surplus frames comes before the sheet is usable, and the sheet
        // then shows the 196 that fit.
        QVERIFY(seen.shown);
        QCOMPARE(preview->findChild<QLabel*>(QStringLiteral("FrameCount"))->text(), QStringLiteral("# Frames: 196"));
        QVERIFY(preview->findChild<StretchImage*>(QStringLiteral("Stretched196"))->isVisible());
        auto* bar = preview->findChild<QScrollBar*>(QStringLiteral("VScroll1"));
        QVERIFY(bar->isEnabled());
        // The range ends one row step (80) below the top of the last row (2568), less 233, which
        // makes 2415.
        QCOMPARE(bar->maximum(), 2568 + 80 - 233);
    });
    QCOMPARE(seen.icon, QMessageBox::Critical);

    // Only the sheet is cut short: the frames past its slots stay in the list
    // and can still be shown.
    auto* combo = f.child<FrameCombo>("Combo1");
    QCOMPARE(combo->count(), 200);
    QCOMPARE(combo->itemText(199), QStringLiteral("F199.PIX"));
    f.chooseEntry(199);
    QCOMPARE(f.form().currentFrame(), 199);
    // 199 % 5 = 4 and 199 % 3 = 1, so 12 by 7. Frame 4 has the same size, which is why the index
    // is compared as well.
    QCOMPARE(f.child<PictureBox>("PIXImage")->picture().size(), QSize(8 + 199 % 5, 6 + 199 % 3));
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
