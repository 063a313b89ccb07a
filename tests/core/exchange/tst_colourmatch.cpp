/*
 * Checks how labFromRgb, colourDifference and matchColours turn RGB pictures into palette indices.
 * The helpers build the two inputs of the matcher: a 1024-byte colour table, four bytes per entry
 * with blue first, and a picture with three bytes per pixel, red first. The first tests pin the
 * colour arithmetic to known numbers, and the later ones rely on that arithmetic to judge which
 * index the matcher picks. Exact and approximated counts are checked beside the indices, with and
 * without dithering. The tests share no state, so each can run alone.
 */
#include "core/exchange/ColourMatch.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <cmath>

using namespace quill;

namespace {

struct TestRgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// Fills each table entry a case does not set, index 0 among them unless the case sets it.
const TestRgb kFiller{255, 0, 255}; // far from every colour the cases look for

// A full colour table of the filler colour with the given entries set.
QByteArray tableWith(const QList<std::pair<int, TestRgb>>& entries)
{
    // 256 entries of four bytes: blue, green, red and a fourth byte that stays 0. Entry 7, for
    // example, starts at byte 28.
    QByteArray table(1024, '\0');
    auto put = [&](int index, TestRgb colour) {
        table[4 * index] = static_cast<char>(colour.b);
        table[4 * index + 1] = static_cast<char>(colour.g);
        table[4 * index + 2] = static_cast<char>(colour.r);
    };
    // The filler goes in first, so that the entries given by the case overwrite it.
    for (int k = 0; k < 256; ++k)
        put(k, kFiller);
    for (const auto& [index, colour] : entries)
        put(index, colour);
    return table;
}

// Calls colourAt once per pixel, row by row from the left. A callback that draws random numbers
// depends on this fixed order to give the same picture on each run.
RgbImage pictureOf(int width, int height, const std::function<TestRgb(int, int)>& colourAt)
{
    RgbImage picture{width, height, QByteArray(qsizetype(width) * height * 3, '\0')};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const TestRgb c = colourAt(x, y);
            // Widening y before the multiplication keeps the offset from being computed in int.
            const qsizetype at = (qsizetype(y) * width + x) * 3;
            picture.rgb[at] = static_cast<char>(c.r);
            picture.rgb[at + 1] = static_cast<char>(c.g);
            picture.rgb[at + 2] = static_cast<char>(c.b);
        }
    }
    return picture;
}

RgbImage row(const QList<TestRgb>& colours)
{
    return pictureOf(int(colours.size()), 1, [&](int x, int) { return colours[x]; });
}

QSet<int> indicesUsed(const IndexedImage& image)
{
    QSet<int> used;
    // The cast keeps indices from 128 up positive where char is signed; 200 would otherwise be
    // collected as -56.
    for (char pixel : image.pixels)
        used.insert(static_cast<unsigned char>(pixel));
    return used;
}

double rgbDistance(TestRgb p, TestRgb q)
{
    return std::hypot(p.r - q.r, p.g - q.g, p.b - q.b);
}

} // namespace

// Lets these types serve as columns of the test data, where addColumn and QFETCH look them up by
// meta-type.
Q_DECLARE_METATYPE(TestRgb)
Q_DECLARE_METATYPE(Lab)
Q_DECLARE_METATYPE(Dithering)

class TestColourMatch : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data first to fill the table, then runs the slot of the same
    // name once per row. The two names must stay in step.
    void labOfKnownColours_data();
    void labOfKnownColours();
    void differenceMatchesPublishedPairs_data();
    void differenceMatchesPublishedPairs();
    void exactColoursTakeTheLowestIndex_data();
    void exactColoursTakeTheLowestIndex();
    void nearestIsJudgedInLab_data();
    void nearestIsJudgedInLab();
    void nearestAgreesWithASearchOfTheWholePalette();
    void ditheringKeepsExactColoursExact();
    void ditheringMixesAFlatColourOfItsTwoNeighbours();
    void pictureNotFillingItsSizeGivesNothing();
};

void TestColourMatch::labOfKnownColours_data()
{
    QTest::addColumn<TestRgb>("rgb");
    QTest::addColumn<Lab>("lab");
    QTest::newRow("white") << TestRgb{255, 255, 255} << Lab{100, 0, 0};
    QTest::newRow("black") << TestRgb{0, 0, 0} << Lab{0, 0, 0};
    QTest::newRow("sRGB red") << TestRgb{255, 0, 0} << Lab{53.2408, 80.0925, 67.2032};
    QTest::newRow("sRGB blue") << TestRgb{0, 0, 255} << Lab{32.2970, 79.1875, -107.8602};
}

void TestColourMatch::labOfKnownColours()
{
    QFETCH(TestRgb, rgb);
    QFETCH(Lab, lab);
    const Lab got = labFromRgb(rgb.r, rgb.g, rgb.b);
    QVERIFY2(std::abs(got.l - lab.l) < 0.01 && std::abs(got.a - lab.a) < 0.01 && std::abs(got.b - lab.b) < 0.01,
             qPrintable(QStringLiteral("got %1 %2 %3").arg(got.l).arg(got.a).arg(got.b)));
}

// Reference pairs of Sharma, Wu and Dalal (2005), which exercise the hue
// wrap-around, the neutral axis and the blue rotation term.
void TestColourMatch::differenceMatchesPublishedPairs_data()
{
    QTest::addColumn<Lab>("first");
    QTest::addColumn<Lab>("second");
    QTest::addColumn<double>("expected");
    QTest::newRow("blue, rotation term") << Lab{50, 2.6772, -79.7751} << Lab{50, 0, -82.7485} << 2.0425;
    QTest::newRow("blue, larger chroma step") << Lab{50, 3.1571, -77.2803} << Lab{50, 0, -82.7485} << 2.8615;
    QTest::newRow("blue, one unit") << Lab{50, -1.3802, -84.2814} << Lab{50, 0, -82.7485} << 1.0000;
    QTest::newRow("from neutral") << Lab{50, 0, 0} << Lab{50, -1, 2} << 2.3669;
    // The hues lie at about 359.98 and 179.98 degrees, just under half a turn apart, close to
    // where the shorter way round the hue circle changes sides.
    QTest::newRow("hues across 0 degrees") << Lab{50, 2.49, -0.001} << Lab{50, -2.49, 0.0009} << 7.1792;
    QTest::newRow("large difference") << Lab{50, 2.5, 0} << Lab{73, 25, -18} << 27.1492;
    QTest::newRow("towards yellow-green") << Lab{50, 2.5, 0} << Lab{61, -5, 29} << 22.8977;
    QTest::newRow("bright yellow") << Lab{84.25, 5.74, 96} << Lab{84.46, 8.88, 96.49} << 1.6743;
}

void TestColourMatch::differenceMatchesPublishedPairs()
{
    QFETCH(Lab, first);
    QFETCH(Lab, second);
    QFETCH(double, expected);
    // The expected values are given to four decimals, so rounding alone can put them off by
    // 0.00005; the tolerance leaves room for that and little more.
    QVERIFY2(std::abs(colourDifference(first, second) - expected) < 1e-4, qPrintable(QString::number(colourDifference(first, second), 'f', 6)));
    // The difference must not depend on which colour comes first.
    QVERIFY(std::abs(colourDifference(second, first) - expected) < 1e-4);
    // QCOMPARE's tolerance for doubles is relative and vanishes at 0, so this asks for exactly
    // zero.
    QCOMPARE(colourDifference(first, first), 0.0);
}

void TestColourMatch::exactColoursTakeTheLowestIndex_data()
{
    QTest::addColumn<Dithering>("dithering");
    QTest::newRow("plain") << Dithering::None;
    QTest::newRow("dithered") << Dithering::FloydSteinberg;
}

void TestColourMatch::exactColoursTakeTheLowestIndex()
{
    QFETCH(Dithering, dithering);
    const TestRgb olive{90, 110, 40};
    const TestRgb sky{120, 170, 230};
    // Olive sits at 7, 30 and 200 and sky at 3 and 4, listed with the highest index first so that
    // the order of listing cannot produce the right answer.
    const QByteArray table = tableWith({{200, olive}, {30, olive}, {7, olive}, {4, sky}, {3, sky}});
    const TestRgb nearlyOlive{91, 110, 40};
    const ColourMatch match = matchColours(row({olive, sky, olive, nearlyOlive, kFiller}), table, dithering);
    QCOMPARE(match.image.width, 5);
    QCOMPARE(match.image.height, 1);
    // The near olive also lands on 7, and the filler matches entry 0. The explicit length is
    // needed because the last index is a zero byte.
    QCOMPARE(match.image.pixels, QByteArray("\x07\x03\x07\x07\x00", 5));
    // The two olives, the sky and the filler are exact; only the near olive, one step off in red,
    // is approximated.
    QCOMPARE(match.exact, qint64(4));
    QCOMPARE(match.approximated, qint64(1));
}

// Each row: a colour and two palette candidates, the first nearer by RGB
// distance, the second nearer to the eye.
void TestColourMatch::nearestIsJudgedInLab_data()
{
    QTest::addColumn<TestRgb>("wanted");
    QTest::addColumn<TestRgb>("nearerByRgb");
    QTest::addColumn<TestRgb>("nearerByLab");
    // By RGB, 38 is 18 steps away per channel and black 20, so distances of about 31 and 35 favour
    // the lighter grey.
    QTest::newRow("dark grey: black beats a lighter grey") << TestRgb{20, 20, 20} << TestRgb{38, 38, 38} << TestRgb{0, 0, 0};
    QTest::newRow("yellow: hue beats a small RGB step") << TestRgb{255, 255, 0} << TestRgb{255, 200, 0} << TestRgb{200, 255, 60};
    QTest::newRow("green: lightness beats a darker green") << TestRgb{0, 200, 0} << TestRgb{0, 120, 0} << TestRgb{90, 230, 90};
}

void TestColourMatch::nearestIsJudgedInLab()
{
    QFETCH(TestRgb, wanted);
    QFETCH(TestRgb, nearerByRgb);
    QFETCH(TestRgb, nearerByLab);
    // Guards the data: a row where both measures agreed would pass without showing which one the
    // matcher uses.
    QVERIFY(rgbDistance(wanted, nearerByRgb) < rgbDistance(wanted, nearerByLab)); // the case is what it claims
    for (bool labFirst : {false, true}) {
        // Either order in the palette, so the index order cannot decide.
        const QByteArray table = labFirst ? tableWith({{1, nearerByLab}, {2, nearerByRgb}}) : tableWith({{1, nearerByRgb}, {2, nearerByLab}});
        const ColourMatch match = matchColours(row({wanted}), table);
        QCOMPARE(match.image.at(0, 0), labFirst ? 1 : 2);
        QCOMPARE(match.approximated, qint64(1));
        QCOMPARE(match.exact, qint64(0));
    }
}

// The matcher skips palette colours that cannot win; it must still find the
// colour a plain search of all 256 finds, ties going to the lowest index.
void TestColourMatch::nearestAgreesWithASearchOfTheWholePalette()
{
    // The fixed seed gives the same palette and picture on each run, so a failure can be repeated.
    QRandomGenerator random(11);
    QByteArray table(1024, '\0');
    // Entries 200 to 255 copy entries 0 to 55, which are already filled by then. These duplicates
    // force ties: entry 200 is always as near as entry 0 and must lose to it.
    for (int k = 0; k < 256; ++k)
        for (int c = 0; c < 3; ++c)
            table[4 * k + c] = static_cast<char>(k >= 200 ? table[4 * (k - 200) + c] : char(random.bounded(256)));
    const RgbImage picture = pictureOf(64, 32, [&](int, int) {
        return TestRgb{int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256))};
    });
    const ColourMatch match = matchColours(picture, table);
    for (qint64 p = 0; p < picture.pixelCount(); ++p) {
        auto at = [&](qsizetype i) { return int(static_cast<unsigned char>(picture.rgb[3 * p + i])); };
        const Lab wanted = labFromRgb(at(0), at(1), at(2));
        int best = 0;
        double bestDifference = 1e9;
        for (int k = 0; k < 256; ++k) {
            auto entry = [&](int c) { return int(static_cast<unsigned char>(table[4 * k + c])); };
            // The table holds blue first, so bytes 2, 1 and 0 give red, green and blue.
            const double difference = colourDifference(wanted, labFromRgb(entry(2), entry(1), entry(0)));
            // Strictly less keeps the first index found on a tie, which is the lowest one.
            if (difference < bestDifference) {
                best = k;
                bestDifference = difference;
            }
        }
        QCOMPARE(int(static_cast<unsigned char>(match.image.pixels[p])), best);
    }
}

void TestColourMatch::ditheringKeepsExactColoursExact()
{
    const TestRgb dark{80, 80, 80};
    const TestRgb light{120, 120, 120};
    // Halfway between the two greys and absent from the table, so these pixels leave an error to
    // pass on.
    const TestRgb between{100, 100, 100};
    const TestRgb red{200, 30, 30};
    const QByteArray table = tableWith({{10, dark}, {20, light}, {30, red}});
    // Exact pixels sit amid in-between ones, which carry errors towards them.
    const RgbImage picture = pictureOf(16, 8, [&](int x, int y) {
        // Red runs along diagonals, so it has different neighbours from row to row. Row 0 starts
        // red, between, dark, between, dark, red.
        if ((x + y) % 5 == 0)
            return red;
        return x % 2 == 0 ? dark : between;
    });
    const ColourMatch match = matchColours(picture, table, Dithering::FloydSteinberg);
    qint64 exactPixels = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The same tests in the same order as in the picture above, so red wins over the even
            // columns here too. In-between pixels skip the count, since either grey may be right
            // for them.
            if ((x + y) % 5 == 0)
                QCOMPARE(match.image.at(x, y), 30);
            else if (x % 2 == 0)
                QCOMPARE(match.image.at(x, y), 10);
            else
                continue;
            ++exactPixels;
        }
    }
    QCOMPARE(match.exact, exactPixels);
    QCOMPARE(match.approximated, 16 * 8 - exactPixels);
}

void TestColourMatch::ditheringMixesAFlatColourOfItsTwoNeighbours()
{
    const QByteArray table = tableWith({{10, TestRgb{80, 80, 80}}, {20, TestRgb{120, 120, 120}}});
    const RgbImage flat = pictureOf(32, 32, [](int, int) { return TestRgb{100, 100, 100}; });
    const qint64 pixels = 32 * 32;

    const ColourMatch plain = matchColours(flat, table);
    // Without dithering equal pixels get equal indices; which of the two greys wins is left open.
    QCOMPARE(indicesUsed(plain.image).size(), 1);
    QCOMPARE(plain.approximated, pixels);

    const ColourMatch dithered = matchColours(flat, table, Dithering::FloydSteinberg);
    QCOMPARE(indicesUsed(dithered.image), (QSet<int>{10, 20}));
    QCOMPARE(dithered.approximated, pixels);
    // No pixel of the picture has a palette colour, so none may count as exact, whatever error it
    // has received.
    QCOMPARE(dithered.exact, qint64(0));
    // 0x14 is 20, the index of the lighter grey.
    const qint64 light = dithered.image.pixels.count('\x14');
    // Seen from afar the mix is the flat colour again: half and half.
    const double mean = (80.0 * double(pixels - light) + 120.0 * double(light)) / double(pixels);
    // The mean is 80 + 40 * light / 1024, so a tolerance of 1 accepts 487 to 537 light pixels
    // around the ideal 512.
    QVERIFY2(std::abs(mean - 100.0) < 1.0, qPrintable(QString::number(mean)));
}

void TestColourMatch::pictureNotFillingItsSizeGivesNothing()
{
    RgbImage picture = row({TestRgb{1, 2, 3}, TestRgb{4, 5, 6}});
    // Two pixels need six bytes; dropping one leaves the last pixel without its blue.
    picture.rgb.chop(1);
    const ColourMatch match = matchColours(picture, tableWith({}));
    QVERIFY(match.image.isNull());
    QCOMPARE(match.exact + match.approximated, qint64(0));
}

// Runs the tests without a GUI application. The .moc include below is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestColourMatch)
#include "tst_colourmatch.moc"
