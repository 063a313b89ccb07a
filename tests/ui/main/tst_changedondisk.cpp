/*
 * Checks that a main window notices when the PIX file it is showing is changed on disk by someone
 * else. One test runs once for each way of saving: it opens a file, picks the second frame, then
 * changes the file twice and waits for the picture to follow. Since the second save meets a window
 * that has already reacted to the first, it also shows that watching goes on.
 */
#include "MainWindowFixture.h"

#include "core/pix/PixWriter.h"
#include "images/ImageConvert.h"
#include "ui/common/PictureBox.h"
#include "ui/main/FrameCombo.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QTest>

using namespace quill;
using quill::test::MainWindowFixture;
using quill::test::patternFrame;

namespace {

// In place, the path keeps the same file with new contents; by rename, another file takes over the
// path.
enum class Change { InPlace, Renamed };

// Another program's save: over the old bytes, or a new file renamed over it.
void changeBehindTheWindow(const QString& path, const QByteArray& bytes, Change how)
{
    if (how == Change::InPlace) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        return;
    }
    const QString fresh = path + QStringLiteral(".new");
    test::writeFileOrFail(fresh, bytes);
    // QFile::rename does not overwrite, so the old file has to go first, and the path is briefly
    // empty.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(fresh, path));
}

} // namespace

class TestChangedOnDisk : public QObject {
    Q_OBJECT
private slots:
    void changeReachesTheViewUnasked_data();
    void changeReachesTheViewUnasked();
};

void TestChangedOnDisk::changeReachesTheViewUnasked_data()
{
    QTest::addColumn<Change>("how");
    QTest::newRow("written in place") << Change::InPlace;
    QTest::newRow("replaced by a rename") << Change::Renamed;
}

// Nothing is clicked after the change: the picture and the frame list follow
// the file by themselves, and a second change is followed as well (a rename
// ends the first watch).
void TestChangedOnDisk::changeReachesTheViewUnasked()
{
    QFETCH(Change, how);
    MainWindowFixture f;
    const QList<PixFrame> before = {patternFrame("ROAD.PIX", 16, 8), patternFrame("ODD.PIX", 13, 7, 1)};
    f.addPix(QStringLiteral("ROADS.PIX"), before);
    f.open();
    f.clickFile(QStringLiteral("ROADS.PIX"));
    f.chooseEntry(1);
    f.form().waitForRendering();
    auto* picture = f.child<PictureBox>("PIXImage");
    auto* frames = f.child<FrameCombo>("Combo1");
    QCOMPARE(picture->picture(), toQImage(before[1].image, f.state().palette()));

    const QString path = f.pixelmap() + QStringLiteral("ROADS.PIX");
    // The second frame goes from 13 x 7 to 9 x 5 to 4 x 11, so a stale picture cannot pass for the
    // new one.
    const QList<QList<PixFrame>> saves = {
        {patternFrame("ROAD.PIX", 16, 8), patternFrame("NEW.PIX", 9, 5, 3)},
        {patternFrame("ROAD.PIX", 16, 8), patternFrame("LATER.PIX", 4, 11, 7)},
    };
    for (const QList<PixFrame>& after : saves) {
        changeBehindTheWindow(path, encodePix(after), how);
        // A failed check in the helper leaves only the helper, so the test has to stop itself
        // here.
        if (QTest::currentTestFailed())
            return;
        const QImage expected = toQImage(after[1].image, f.state().palette());
        // The picture is polled because the change arrives through the event loop; the list is
        // compared once it has come.
        QTRY_COMPARE(picture->picture(), expected);
        QCOMPARE(frames->itemText(1), QString::fromLatin1(after[1].name));
        QCOMPARE(frames->currentIndex(), 1);
    }
}

QTEST_MAIN(TestChangedOnDisk)
#include "tst_changedondisk.moc"
