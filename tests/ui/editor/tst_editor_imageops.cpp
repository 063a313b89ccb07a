#include "ui/editor/ImageOps.h"

#include <QTest>

using namespace quill;

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(200, 0, 0);

// Every pixel its own colour, so a misplaced copy shows.
QImage numbered(int width, int height)
{
    QImage image = blankPicture(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 10, 77));
    return image;
}

QList<QPoint> pixelsOf(const QImage& image, QRgb colour)
{
    QList<QPoint> found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == (colour | 0xFF000000u))
                found.append(QPoint(x, y));
    return found;
}

} // namespace

class TestEditorImageOps : public QObject {
    Q_OBJECT

private slots:
    void stretchCopyReplicatesEachPixel_data()
    {
        QTest::addColumn<int>("factor");
        QTest::newRow("1:1 plain copy") << 1;
        QTest::newRow("x2") << 2;
        QTest::newRow("x5") << 5;
    }
    void stretchCopyReplicatesEachPixel()
    {
        QFETCH(int, factor);
        const QImage source = numbered(7, 3);
        QImage target = blankPicture(7 * factor, 3 * factor, kWhite);
        stretchCopy(source, target, factor);
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x)
                QCOMPARE(target.pixel(x, y), source.pixel(x / factor, y / factor));
    }

    void stretchCopyLeavesOutWhatDoesNotFit()
    {
        const QImage source = numbered(4, 4);
        QImage target = blankPicture(5, 3, kWhite);
        stretchCopy(source, target, 2);
        QCOMPARE(target.pixel(3, 1), source.pixel(1, 0));
        QCOMPARE(target.pixel(4, 0), kWhite | 0xFF000000u);
    }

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
        QImage image = blankPicture(10, 10, kWhite);
        drawLine(image, from, to, kBlack);
        const QList<QPoint> drawn = pixelsOf(image, kBlack);
        const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
        QCOMPARE(drawn.size(), steps);
        QVERIFY(drawn.contains(from));
        QVERIFY(!drawn.contains(to));
        // One pixel thick and unbroken: the pixel before the end touches it.
        setPixelClipped(image, to, kBlack);
        for (const QPoint p : pixelsOf(image, kBlack)) {
            int neighbours = 0;
            for (const QPoint q : pixelsOf(image, kBlack))
                neighbours += (q != p && std::abs(q.x() - p.x()) <= 1 && std::abs(q.y() - p.y()) <= 1) ? 1 : 0;
            QVERIFY2(neighbours >= 1 && neighbours <= 2, qPrintable(QStringLiteral("at %1,%2").arg(p.x()).arg(p.y())));
        }
    }

    void lineOutsideThePictureIsClipped()
    {
        QImage image = blankPicture(10, 4, kWhite);
        drawLine(image, QPoint(-30, 1), QPoint(40, 1), kBlack);
        QCOMPARE(pixelsOf(image, kBlack).size(), 10);
        drawLine(image, QPoint(-5, -5), QPoint(-1, -9), kRed);
        QVERIFY(pixelsOf(image, kRed).isEmpty());
    }

    void fillStopsAtBlack()
    {
        // A black ring with a diagonal corner: the fill inside may not leak.
        QImage image = blankPicture(9, 9, kWhite);
        for (const QPoint p : {QPoint(2, 1), QPoint(3, 1), QPoint(4, 1), QPoint(5, 2), QPoint(5, 3), QPoint(5, 4),
                               QPoint(4, 5), QPoint(3, 5), QPoint(2, 5), QPoint(1, 4), QPoint(1, 3), QPoint(1, 2)})
            image.setPixel(p, kBlack);
        floodFillBounded(image, QPoint(3, 3), kRed, kBlack);
        QCOMPARE(pixelsOf(image, kRed).size(), 9);
        QCOMPARE(pixelsOf(image, kBlack).size(), 12);
        QCOMPARE(image.pixel(0, 0), kWhite | 0xFF000000u);
        QCOMPARE(image.pixel(2, 2), kRed | 0xFF000000u);
        QCOMPARE(image.pixel(4, 4), kRed | 0xFF000000u);
    }

    void fillPaintsEveryColourUpToTheBoundary()
    {
        QImage image = numbered(6, 5);
        image.setPixel(0, 0, kBlack);
        floodFillBounded(image, QPoint(5, 4), kWhite, kBlack);
        QCOMPARE(pixelsOf(image, kWhite).size(), 29);
        QCOMPARE(image.pixel(0, 0), kBlack | 0xFF000000u);
    }

    void fillOnBlackOrOutsideChangesNothing_data()
    {
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QRgb>("fill");
        QTest::newRow("start on black") << QPoint(2, 2) << kRed;
        QTest::newRow("start left of the picture") << QPoint(-1, 2) << kRed;
        QTest::newRow("start below the picture") << QPoint(2, 5) << kRed;
    }
    void fillOnBlackOrOutsideChangesNothing()
    {
        QFETCH(QPoint, start);
        QFETCH(QRgb, fill);
        QImage image = numbered(5, 5);
        image.setPixel(2, 2, kBlack);
        const QImage before = image;
        floodFillBounded(image, start, fill, kBlack);
        QCOMPARE(image, before);
    }

    void fillWithBlackEnds()
    {
        QImage image = blankPicture(50, 40, kWhite);
        floodFillBounded(image, QPoint(10, 10), kBlack, kBlack);
        QCOMPARE(pixelsOf(image, kBlack).size(), 50 * 40);
    }

    void invertTwiceGivesThePictureBack()
    {
        QImage image = numbered(5, 4);
        image.setPixel(0, 0, kBlack);
        image.setPixel(1, 0, qRgb(200, 100, 0));
        const QImage before = image;
        invertColours(image);
        QCOMPARE(image.pixel(0, 0), kWhite | 0xFF000000u);
        QCOMPARE(image.pixel(1, 0), qRgb(55, 155, 255));
        invertColours(image);
        QCOMPARE(image, before);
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
        QTest::newRow("left of the canvas") << QPointF(-1, -4) << 3 << QPoint(-1, -2);
    }
    void imagePixelRoundsDown()
    {
        QFETCH(QPointF, canvas);
        QFETCH(int, zoom);
        QFETCH(QPoint, pixel);
        QCOMPARE(imagePixel(canvas, zoom), pixel);
    }

    void coloursBecomeTheLowestEqualEntry()
    {
        QList<QRgb> palette;
        for (int k = 0; k < 256; ++k)
            palette.append(qRgb(k, k / 2, 3));
        palette[200] = palette[7]; // two entries of one colour
        QImage image = blankPicture(4, 1, 0);
        image.setPixel(0, 0, palette[7]);
        image.setPixel(1, 0, palette[255]);
        image.setPixel(2, 0, qRgb(1, 2, 250)); // no entry has it
        image.setPixel(3, 0, palette[0]);
        const IndexedImage indices = toPaletteIndices(image, palette);
        QCOMPARE(indices.width, 4);
        QCOMPARE(indices.height, 1);
        QCOMPARE(indices.pixels, QByteArray("\x07\xFF\xFF\x00", 4));
    }
};

QTEST_MAIN(TestEditorImageOps)
#include "tst_editor_imageops.moc"
