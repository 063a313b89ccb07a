#include "core/exchange/FrameImport.h"
#include "core/pix/PixWriter.h"
#include "support/ChangedBeforeTheRead.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::ChangedBeforeTheRead;
using quill::test::patternFrame;
using quill::test::patternImage;
using quill::test::readFileOrFail;
using quill::test::writeFileOrFail;

namespace {

QList<PixFrame> threeFrames()
{
    return {patternFrame("A.PIX", 4, 2, 1), patternFrame("B.PIX", 4, 2, 2), patternFrame("B.PIX", 4, 2, 3)};
}

// A picture whose indices go in as they are: no game palette to judge them by.
FrameImport importOf(const IndexedImage& image)
{
    DecodedPicture picture;
    picture.indices = image;
    return FrameImport(picture, std::nullopt, ImportChoice{});
}

} // namespace

// The one locked write of a picture into a frame, and the frame it finds
// again in the file as another program left it.
class TestFrameImport : public QObject {
    Q_OBJECT

private slots:
    void findsTheFrameByNumberThenName_data();
    void findsTheFrameByNumberThenName();
    void writesWhatHoldsUnderTheLock_data();
    void writesWhatHoldsUnderTheLock();
    void aFrameCutShortIsNotWritten();
};

void TestFrameImport::findsTheFrameByNumberThenName_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("found"); // -1: none
    QTest::newRow("its number, while that frame has its name") << 2 << QByteArray("B.PIX") << 2;
    QTest::newRow("another name at its number: the first of its name") << 0 << QByteArray("B.PIX") << 1;
    QTest::newRow("a number past the last frame: by name") << 7 << QByteArray("A.PIX") << 0;
    QTest::newRow("a name the file no longer has") << 1 << QByteArray("C.PIX") << -1;
}

void TestFrameImport::findsTheFrameByNumberThenName()
{
    QFETCH(int, number);
    QFETCH(QByteArray, name);
    QFETCH(int, found);
    const QByteArray bytes = encodePix(threeFrames());
    const Result<int> k = frameNamed(PixDocument::lockedBytes(QStringLiteral("X.PIX"), bytes), number, name);
    QCOMPARE(bool(k), found >= 0);
    if (k)
        QCOMPARE(k.value(), found);
    else
        QVERIFY2(k.error().contains(QString::fromLatin1(name)), qPrintable(k.error()));
}

void TestFrameImport::writesWhatHoldsUnderTheLock_data()
{
    QTest::addColumn<QList<PixFrame>>("meanwhile"); // what another program leaves before the lock; empty: nothing
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("resize");
    QTest::addColumn<int>("written"); // the frame that takes the picture; -1: nothing is written
    const QList<PixFrame> frames = threeFrames();
    QList<PixFrame> inFront = frames;
    inFront.prepend(patternFrame("NEW.PIX", 3, 3, 4));
    QList<PixFrame> resized = frames;
    resized[1] = patternFrame("B.PIX", 5, 5, 6);
    QTest::newRow("unchanged: the planned pixels") << QList<PixFrame>{} << QSize(4, 2) << false << 1;
    QTest::newRow("a frame put in front: its frame where it now is") << inFront << QSize(4, 2) << false << 2;
    QTest::newRow("its frame resized: judged again, refused") << resized << QSize(4, 2) << false << -1;
    QTest::newRow("resizing: the frame takes the picture's size") << QList<PixFrame>{} << QSize(6, 3) << true << 1;
    QTest::newRow("resizing a frame resized meanwhile: the picture's size still") << resized << QSize(6, 3) << true << 1;
}

// The plan is made for frame 1 as first seen (4 x 2); the frame is found
// again by its number and name once the lock is had.
void TestFrameImport::writesWhatHoldsUnderTheLock()
{
    QFETCH(QList<PixFrame>, meanwhile);
    QFETCH(QSize, picture);
    QFETCH(bool, resize);
    QFETCH(int, written);
    QTemporaryDir dir;
    const QString pix = dir.filePath(QStringLiteral("ROADS.PIX"));
    writeFileOrFail(pix, encodePix(threeFrames()));
    const QByteArray changed = encodePix(meanwhile.isEmpty() ? threeFrames() : meanwhile);
    ChangedBeforeTheRead ops(pix, [&](const QByteArray&) { return changed; });

    const IndexedImage image = patternImage(picture.width(), picture.height(), 9);
    FrameImport import = importOf(image);
    import.resize = resize;
    QCOMPARE(import.planFor(resize ? picture : QSize(4, 2)).action, ImportAction::Keep);
    const Result<ImportPlan> done =
        importUnderLock(pix, [](const PixDocument& file) { return frameNamed(file, 1, "B.PIX"); }, import, ops);
    QVERIFY2(done, qPrintable(done.error()));

    const QString backup = dir.filePath(QStringLiteral("ROADS.BAK"));
    if (written < 0) {
        QCOMPARE(done->action, ImportAction::Refuse);
        QCOMPARE(done->refusal, Refusal::SizeDiffers);
        QCOMPARE(readFileOrFail(pix), changed);
        QVERIFY(!QFile::exists(backup));
        return;
    }
    QCOMPARE(done->action, ImportAction::Keep);
    QList<PixFrame> expected = meanwhile.isEmpty() ? threeFrames() : meanwhile;
    expected[written].image = image;
    QCOMPARE(readFileOrFail(pix), encodePix(expected));
    QCOMPARE(readFileOrFail(backup), changed);
}

// A file cut short inside the frame's pixels keeps its length in a rewrite,
// so the frame cannot be given back what it lost: nothing is written.
void TestFrameImport::aFrameCutShortIsNotWritten()
{
    QTemporaryDir dir;
    const QString pix = dir.filePath(QStringLiteral("ROADS.PIX"));
    const QByteArray cut = encodePix(threeFrames()).chopped(12);
    writeFileOrFail(pix, cut);
    FrameImport import = importOf(patternImage(4, 2, 9));
    QCOMPARE(import.planFor(QSize(4, 2)).action, ImportAction::Keep);
    const Result<ImportPlan> done = importUnderLock(pix, [](const PixDocument& file) { return frameNamed(file, 2, "B.PIX"); }, import);
    QVERIFY(!done);
    QVERIFY2(done.error().contains(QLatin1String("cut short")), qPrintable(done.error()));
    QCOMPARE(readFileOrFail(pix), cut);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("ROADS.BAK"))));
}

QTEST_MAIN(TestFrameImport)
#include "tst_frameimport.moc"
