/*
 * Exercises operations on images of palette indices: lines, bounded flood fills, finding the black
 * entries and mapping canvas points to pixels. The painting tests start from an image whose
 * indices are known, run one operation, then count or look up pixels by index. Each test builds
 * its own data, so they share no state and can run in any order.
 */
#include "core/pix/IndexOps.h"
#include "support/Fixtures.h"

#include <QList>
#include <QTest>

using namespace quill;

namespace {

constexpr quint8 kBlack = 0;
constexpr quint8 kWhite = 1;
constexpr quint8 kRed = 2;

// Every pixel its own index, so a misplaced copy shows.
IndexedImage numbered(int width, int height)
{
    // Numbers start at 10, clear of the constants above, and must fit a quint8, so width * height
    // may not exceed 246. In a 6 by 5 image pixel (5, 4) gets 10 + 24 + 5 = 39.
    IndexedImage image = blankIndices(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            setIndexClipped(image, QPoint(x, y), static_cast<quint8>(10 + y * width + x));
    return image;
}

QList<QPoint> pixelsOf(const IndexedImage& image, quint8 index)
{
    QList<QPoint> found;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) == index)
                found.append(QPoint(x, y));
    return found;
}

PaletteEntries only(quint8 index)
{
    PaletteEntries entries;
    entries.set(index);
    return entries;
}

} // namespace

class TestIndexOps : public QObject {
    Q_OBJECT

private slots:
    void lineStopsShortOfItsEnd_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("right") << QPoint(1, 1) << QPoint(8, 1);
        QTest::newRow("left") << QPoint(8, 2) << QPoint(0, 2);
        QTest::newRow("down, steep") << QPoint(2, 0) << QPoint(4, 9);
        QTest::newRow("up, shallow") << QPoint(0, 7) << QPoint(9, 3);
        QTest::newRow("diagonal") << QPoint(9, 9) << QPoint(0, 0);
    }
    void lineStopsShortOfItsEnd()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        IndexedImage image = blankIndices(10, 10, kWhite);
        drawLine(image, from, to, kBlack);
        const QList<QPoint> drawn = pixelsOf(image, kBlack);
        // One pixel for each step along the longer axis, with the end left out: (2, 0) to (4, 9)
        // gives max(2, 9) = 9 pixels.
        const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
        QCOMPARE(drawn.size(), steps);
        QVERIFY(drawn.contains(from));
        QVERIFY(!drawn.contains(to));
        // One pixel thick and unbroken: the pixel before the end touches it.
        setIndexClipped(image, to, kBlack);
        for (const QPoint p : pixelsOf(image, kBlack)) {
            int neighbours = 0;
            for (const QPoint q : pixelsOf(image, kBlack))
                neighbours += (q != p && std::abs(q.x() - p.x()) <= 1 && std::abs(q.y() - p.y()) <= 1) ? 1 : 0;
            // With the end added, a tip touches one other pixel and an inner pixel two. None means
            // a stray pixel, three or more a thickened spot.
            QVERIFY2(neighbours >= 1 && neighbours <= 2, qPrintable(QStringLiteral("at %1,%2").arg(p.x()).arg(p.y())));
        }
    }

    void lineOutsideThePictureIsClipped()
    {
        IndexedImage image = blankIndices(10, 4, kWhite);
        // Of columns -30 to 39 only 0 to 9 lie in the picture, hence 10 pixels. The second line
        // lies wholly outside and must leave no red.
        drawLine(image, QPoint(-30, 1), QPoint(40, 1), kBlack);
        QCOMPARE(pixelsOf(image, kBlack).size(), 10);
        drawLine(image, QPoint(-5, -5), QPoint(-1, -9), kRed);
        QVERIFY(pixelsOf(image, kRed).isEmpty());
    }

    void fillStopsAtTheBoundaryEntries()
    {
        // A ring of two black entries (0 and 3) with a diagonal corner: the
        // fill inside may not leak through either of them.
        IndexedImage image = blankIndices(9, 9, kWhite);
        // The counter alternates the ring between 0 and 3, so a fill that honours only one of the
        // entries gets out.
        int n = 0;
        for (const QPoint p : {QPoint(2, 1), QPoint(3, 1), QPoint(4, 1), QPoint(5, 2), QPoint(5, 3), QPoint(5, 4),
                               QPoint(4, 5), QPoint(3, 5), QPoint(2, 5), QPoint(1, 4), QPoint(1, 3), QPoint(1, 2)})
            setIndexClipped(image, p, (n++ % 2) ? 3 : kBlack);
        PaletteEntries boundary = only(kBlack);
        boundary.set(3);
        floodFillBounded(image, QPoint(3, 3), kRed, boundary);
        // The ring encloses columns 2 to 4 of rows 2 to 4. Its four corners are open diagonally,
        // so a fill stepping from (4, 2) to (5, 1) would escape and paint more than 9.
        QCOMPARE(pixelsOf(image, kRed).size(), 9);
        QCOMPARE(pixelsOf(image, kBlack).size() + pixelsOf(image, 3).size(), 12);
        QCOMPARE(image.at(0, 0), kWhite);
        QCOMPARE(image.at(2, 2), kRed);
        QCOMPARE(image.at(4, 4), kRed);
    }

    void fillPaintsEveryIndexUpToTheBoundary()
    {
        IndexedImage image = numbered(6, 5);
        setIndexClipped(image, QPoint(0, 0), kBlack);
        floodFillBounded(image, QPoint(5, 4), kWhite, only(kBlack));
        // The 30 pixels hold differing indices, so a fill that spread only over the starting index
        // would stop at once. All but the black one must turn white.
        QCOMPARE(pixelsOf(image, kWhite).size(), 29);
        QCOMPARE(image.at(0, 0), kBlack);
    }

    void fillOnTheBoundaryOrOutsideChangesNothing_data()
    {
        QTest::addColumn<QPoint>("start");
        QTest::newRow("start on black") << QPoint(2, 2);
        QTest::newRow("start left of the picture") << QPoint(-1, 2);
        QTest::newRow("start below the picture") << QPoint(2, 5);
    }
    void fillOnTheBoundaryOrOutsideChangesNothing()
    {
        QFETCH(QPoint, start);
        IndexedImage image = numbered(5, 5);
        setIndexClipped(image, QPoint(2, 2), kBlack);
        // Copied after the black pixel is set, so the comparison sees only what the fill does.
        const IndexedImage before = image;
        floodFillBounded(image, start, kRed, only(kBlack));
        QCOMPARE(image.pixels, before.pixels);
    }

    void fillWithBlackEnds()
    {
        // The fill colour is itself a boundary entry, so pixels already painted count as boundary
        // from then on. The fill must still reach all 2000.
        IndexedImage image = blankIndices(50, 40, kWhite);
        floodFillBounded(image, QPoint(10, 10), kBlack, only(kBlack));
        QCOMPARE(pixelsOf(image, kBlack).size(), 50 * 40);
    }

    void blackEntriesAreTheExactlyBlackOnes()
    {
        // Entries 1 and 4 are one step off black in a single component and must not count.
        const Palette palette = test::paletteOf({{0, 0, 0}, {1, 0, 0}, {255, 255, 255}, {0, 0, 0}, {0, 0, 1}});
        PaletteEntries expected = only(0);
        expected.set(3);
        QCOMPARE(blackEntries(palette), expected);
    }

    void imagePixelRoundsDown_data()
    {
        QTest::addColumn<QPointF>("canvas");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPoint>("pixel");
        QTest::newRow("x3 inside the block") << QPointF(7, 2) << 3 << QPoint(2, 0);
        QTest::newRow("x3 last of the block") << QPointF(8, 2) << 3 << QPoint(2, 0);
        QTest::newRow("x3 next block") << QPointF(9, 3) << 3 << QPoint(3, 1);
        QTest::newRow("x1") << QPointF(9.5, 3) << 1 << QPoint(9, 3);
        // Division rounds towards minus infinity: -1 / 3 gives -1 and -4 / 3 gives -2. Rounding
        // towards zero would put a point left of the canvas in column 0.
        QTest::newRow("left of the canvas") << QPointF(-1, -4) << 3 << QPoint(-1, -2);
    }
    void imagePixelRoundsDown()
    {
        QFETCH(QPointF, canvas);
        QFETCH(int, zoom);
        QFETCH(QPoint, pixel);
        QCOMPARE(imagePixel(canvas, zoom), pixel);
    }
};

QTEST_MAIN(TestIndexOps)
#include "tst_indexops.moc"
