#include "core/exchange/NearestEntry.h"
#include "support/Fixtures.h"

#include <QTest>

using namespace quill;

class TestNearestEntry : public QObject {
    Q_OBJECT

private slots:
    void invertGivesTheNearestEntryOfTheInverse()
    {
        // Black and white, (200, 100, 0) and its inverse, and a near black
        // whose inverse is no entry: white is the nearest to it.
        const Palette palette = test::paletteOf({{0, 0, 0}, {255, 255, 255}, {200, 100, 0}, {55, 155, 255}, {12, 10, 10}});
        IndexedImage image{5, 2, QByteArray("\x00\x01\x02\x03\x04\x04\x03\x02\x01\x00", 10)};
        invertColours(image, palette);
        QCOMPARE(image.pixels, QByteArray("\x01\x00\x03\x02\x01\x01\x02\x03\x00\x01", 10));
        // Where every inverse is an entry, twice gives the picture back.
        IndexedImage closed{4, 1, QByteArray("\x00\x01\x02\x03", 4)};
        invertColours(closed, palette);
        invertColours(closed, palette);
        QCOMPARE(closed.pixels, QByteArray("\x00\x01\x02\x03", 4));
    }

    void nearestEntryTakesTheLowestOfEquals()
    {
        const Palette palette = test::paletteOf({{9, 9, 9}, {250, 250, 250}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}});
        QCOMPARE(nearestEntry(palette, Rgb{0, 0, 0}), quint8(2));
        QCOMPARE(nearestEntry(palette, Rgb{255, 255, 255}), quint8(3));
        QCOMPARE(nearestEntry(test::paletteOf({{9, 9, 9}, {250, 250, 250}}), Rgb{255, 255, 255}), quint8(1));
    }
};

QTEST_MAIN(TestNearestEntry)
#include "tst_nearestentry.moc"
