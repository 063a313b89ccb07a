#include "core/exchange/NearestEntry.h"

#include <QList>

#include <QTest>

using namespace quill;

namespace {

// A palette of the given colours from entry 0, the rest one far green.
Palette paletteOf(const QList<Rgb>& first)
{
    QByteArray table(1024, '\0');
    for (int k = 0; k < 256; ++k) {
        const Rgb c = k < first.size() ? first[k] : Rgb{0, 200, 0};
        table[4 * k] = static_cast<char>(c.blue);
        table[4 * k + 1] = static_cast<char>(c.green);
        table[4 * k + 2] = static_cast<char>(c.red);
    }
    return Palette::fromColourTable(table);
}

} // namespace

class TestNearestEntry : public QObject {
    Q_OBJECT

private slots:
    void invertGivesTheNearestEntryOfTheInverse()
    {
        // Black and white, (200, 100, 0) and its inverse, and a near black
        // whose inverse is no entry: white is the nearest to it.
        const Palette palette = paletteOf({{0, 0, 0}, {255, 255, 255}, {200, 100, 0}, {55, 155, 255}, {12, 10, 10}});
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
        const Palette palette = paletteOf({{9, 9, 9}, {250, 250, 250}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}});
        QCOMPARE(nearestEntry(palette, Rgb{0, 0, 0}), quint8(2));
        QCOMPARE(nearestEntry(palette, Rgb{255, 255, 255}), quint8(3));
        QCOMPARE(nearestEntry(paletteOf({{9, 9, 9}, {250, 250, 250}}), Rgb{255, 255, 255}), quint8(1));
    }
};

QTEST_MAIN(TestNearestEntry)
#include "tst_nearestentry.moc"
