/*
 * Tests how palette files become the colour tables used for pictures, with a gamma offset added to
 * each channel. Most tests build a ramp file in memory, turn it into a table and read single
 * entries back; others put such files into a game folder and expect the loaders to give the same
 * tables. Files that are absent or too short fall back to grey for the channels they lack. The
 * last test works on the palette object and its changes of gamma.
 */
#include "core/pix/Palette.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;

namespace {

// A palette file whose colour k is (k, 255 - k, k / 2).
QByteArray rampPaletteFile()
{
    // The colours start after 65 bytes, filled here with a recognisable value: a reader starting
    // at a wrong offset would take 0x55 for a colour. With 256 * 4 bytes following, the file is
    // 1089 bytes long.
    QByteArray file(65, '\x55');
    for (int k = 0; k < 256; ++k) {
        file.append(static_cast<char>(k));
        file.append(static_cast<char>(255 - k));
        file.append(static_cast<char>(k / 2));
        file.append('\x7e'); // unused byte, must not leak into the table
    }
    return file;
}

struct Bgr {
    int blue, green, red, zero;
};

// The table stores blue, green, red and a zero, the reverse of the file's red, green, blue. The
// cast makes values from 128 up come out positive, so they compare directly with plain integers.
Bgr entry(const QByteArray& table, int k)
{
    auto at = [&](int i) { return static_cast<unsigned char>(table[4 * k + i]); };
    return {at(0), at(1), at(2), at(3)};
}

} // namespace

class TestPalette : public QObject {
    Q_OBJECT

private slots:
    void gammaZeroKeepsTheFileColours_data();
    void gammaZeroKeepsTheFileColours();
    void gammaAddsAndClamps();
    void missingOrShortFileGivesGrey_data();
    void missingOrShortFileGivesGrey();
    void loadsBothFilesWhateverTheirCase();
    void noGameIsGreyWhateverTheCurrentFolderHolds();
    void gammaReplacesRatherThanAccumulates();
};

void TestPalette::gammaZeroKeepsTheFileColours_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("red240");
    // Only the default palette replaces this red; green and blue of colour 240 still come from the
    // file in both kinds.
    QTest::newRow("default palette marks colour 240 with red 1") << int(PaletteKind::Default) << 1;
    QTest::newRow("menu palette keeps colour 240") << int(PaletteKind::Menu) << 240;
}

void TestPalette::gammaZeroKeepsTheFileColours()
{
    QFETCH(int, kind);
    QFETCH(int, red240);
    const QByteArray table = buildColourTable(rampPaletteFile(), 0, PaletteKind(kind));
    QCOMPARE(table.size(), kColourTableSize);
    for (int k = 0; k < 256; ++k) {
        const Bgr e = entry(table, k);
        QCOMPARE(e.red, k == 240 ? red240 : k);
        QCOMPARE(e.green, 255 - k);
        QCOMPARE(e.blue, k / 2);
        QCOMPARE(e.zero, 0);
    }
}

void TestPalette::gammaAddsAndClamps()
{
    const QByteArray table = buildColourTable(rampPaletteFile(), 50, PaletteKind::Default);
    QCOMPARE(entry(table, 200).red, 250);
    // 210 + 50 = 260 is held at 255; without the clamp it would wrap round to 4 in a byte.
    QCOMPARE(entry(table, 210).red, 255);
    QCOMPARE(entry(table, 0).green, 255);
    // The file's blue for colour 100 is 50, and the offset brings it to 100.
    QCOMPARE(entry(table, 100).blue, 100);
    // The mark on colour 240 is set regardless of gamma: neither 240 + 50 nor 1 + 50 comes out.
    QCOMPARE(entry(table, 240).red, 1);
}

void TestPalette::missingOrShortFileGivesGrey_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("firstGrey");
    QTest::newRow("missing") << QByteArray() << 0;
    QTest::newRow("header only") << rampPaletteFile().left(65) << 0;
    QTest::newRow("ends after colour 2's unused byte") << rampPaletteFile().left(65 + 4 * 3) << 3;
    // One byte more than the row above: red of colour 3 is in the file, its green and blue are
    // not.
    QTest::newRow("ends inside colour 3, after its red") << rampPaletteFile().left(65 + 4 * 3 + 1) << 3;
}

void TestPalette::missingOrShortFileGivesGrey()
{
    QFETCH(QByteArray, file);
    QFETCH(int, firstGrey);
    const int gamma = 7;
    const QByteArray table = buildColourTable(file, gamma, PaletteKind::Default);
    QCOMPARE(table.size(), kColourTableSize);
    // The green of colours 0 to 2 would be 262, 261 and 260 with the offset, so each is held at
    // 255.
    for (int k = 0; k < firstGrey; ++k)
        QCOMPARE(entry(table, k).green, 255 - k + gamma > 255 ? 255 : 255 - k + gamma);
    for (int k = firstGrey; k < 256; ++k) {
        // The fallback works by channel, not by colour. With 78 bytes, colour 3 gets red 3 + 7 =
        // 10 from the file, but green and blue 32 + 7 = 39 from the grey.
        const bool redFromFile = k == 3 && file.size() > 65 + 12;
        QCOMPARE(entry(table, k).red, k == 240 ? 1 : redFromFile ? 3 + gamma : 32 + gamma);
        QCOMPARE(entry(table, k).green, 32 + gamma);
        QCOMPARE(entry(table, k).blue, 32 + gamma);
    }
}

void TestPalette::loadsBothFilesWhateverTheirCase()
{
    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkpath(QStringLiteral("DATA/REG/PALETTES")));
    QByteArray menu = rampPaletteFile();
    menu[65] = 9; // colour 0's red differs between the two files
    test::writeFileOrFail(game.filePath(QStringLiteral("DATA/REG/PALETTES/DRRENDER.PAL")), rampPaletteFile());
    test::writeFileOrFail(game.filePath(QStringLiteral("DATA/REG/PALETTES/Draceflc.Pal")), menu);

    const ColourTables tables = loadPalettes(game.path() + QLatin1Char('/'), 0);
    QCOMPARE(tables[PaletteKind::Default], buildColourTable(rampPaletteFile(), 0, PaletteKind::Default));
    QCOMPARE(tables[PaletteKind::Menu], buildColourTable(menu, 0, PaletteKind::Menu));
    QCOMPARE(entry(tables[PaletteKind::Menu], 0).red, 9);

    // A folder that does not exist must give the same table as an empty file, with the gamma still
    // applied to the grey.
    const ColourTables none = loadPalettes(game.filePath(QStringLiteral("nowhere")), 3);
    QCOMPARE(none[PaletteKind::Menu], buildColourTable({}, 3, PaletteKind::Menu));
}

// A game folder that happens to be the current one is not the game: with
// none named, the colours are those of a missing palette file.
void TestPalette::noGameIsGreyWhateverTheCurrentFolderHolds()
{
    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkpath(QStringLiteral("data/reg/palettes")));
    test::writeFileOrFail(game.filePath(QStringLiteral("data/reg/palettes/drrender.pal")), rampPaletteFile());
    test::writeFileOrFail(game.filePath(QStringLiteral("data/reg/palettes/draceflc.pal")), rampPaletteFile());
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(game.path()));
    const GamePalettes palettes = loadGamePalettes(QString());
    // Restored before the comparisons, because a failing one returns at once and would leave later
    // tests in a folder about to be removed.
    QVERIFY(QDir::setCurrent(current));
    for (const PaletteKind kind : {PaletteKind::Default, PaletteKind::Menu})
        QCOMPARE(palettes[kind].colourTable(), buildColourTable({}, 0, kind));
}

// The windows move the gamma bar back and forth over one palette read once;
// an offset added on top of the last one would drift the colours upwards.
void TestPalette::gammaReplacesRatherThanAccumulates()
{
    const Palette base = Palette::fromPaletteFile(rampPaletteFile(), PaletteKind::Default);
    // Adding up would give 100 and not 10. The file's colours must also be kept unclamped: green
    // 248 of colour 7 is held at 255 at gamma 50, and taking 50 off again would give 205.
    const Palette moved = base.withGamma(40).withGamma(50).withGamma(10);
    QCOMPARE(moved.gamma(), 10);
    QCOMPARE(moved.colourTable(), buildColourTable(rampPaletteFile(), 10, PaletteKind::Default));
    QCOMPARE(moved.withGamma(0), base);
    QCOMPARE(moved.colour(240).red, quint8(1));
    // Colour 7 is (7, 248, 3): at gamma 10 its green is held at 255.
    QCOMPARE(moved.argb(7), 0xff11ff0du);
    // A picture's own table read back gives the same colours, and so the same table.
    QCOMPARE(Palette::fromColourTable(moved.colourTable()).colourTable(), moved.colourTable());
}

QTEST_GUILESS_MAIN(TestPalette)
#include "tst_palette.moc"
