#include "core/pix/Palette.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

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

// The colour table as the game's loader makes it, worked out here from the
// file's layout and not by the program's own reader: colour k's red, green
// and blue at 65 + 4k, 66 + 4k and 67 + 4k, a byte the file lacks counting
// as 32, the gamma added and held at 255, and red 1 for the default
// palette's colour 240.
QByteArray referenceTable(const QByteArray& file, int gamma, PaletteKind kind)
{
    auto component = [&](qsizetype at) {
        const int value = at < file.size() ? static_cast<unsigned char>(file[at]) : 32;
        return static_cast<char>(std::min(value + gamma, 255));
    };
    QByteArray table;
    for (int k = 0; k < 256; ++k) {
        const qsizetype at = 65 + 4 * qsizetype(k);
        const char red = kind == PaletteKind::Default && k == 240 ? char(1) : component(at);
        table.append(component(at + 2)).append(component(at + 1)).append(red).append('\0');
    }
    return table;
}

QByteArray tableOf(const QByteArray& file, int gamma, PaletteKind kind)
{
    return Palette::fromPaletteFile(file, kind).withGamma(gamma).colourTable();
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
    void entriesAtAGamma_data();
    void entriesAtAGamma();
    void tableFollowsTheFileLayout_data();
    void tableFollowsTheFileLayout();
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
    const QByteArray table = tableOf(rampPaletteFile(), 0, PaletteKind(kind));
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
    const QByteArray table = tableOf(rampPaletteFile(), 50, PaletteKind::Default);
    QCOMPARE(entry(table, 200).red, 250);
    QCOMPARE(entry(table, 210).red, 255);
    QCOMPARE(entry(table, 0).green, 255);
    QCOMPARE(entry(table, 100).blue, 100);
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
    const QByteArray table = tableOf(file, gamma, PaletteKind::Default);
    QCOMPARE(table.size(), kColourTableSize);
    for (int k = 0; k < firstGrey; ++k)
        QCOMPARE(entry(table, k).green, 255 - k + gamma > 255 ? 255 : 255 - k + gamma);
    for (int k = firstGrey; k < 256; ++k) {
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

    const GamePalettes palettes = loadGamePalettes(game.path() + QLatin1Char('/'));
    QCOMPARE(palettes[PaletteKind::Default].colourTable(), referenceTable(rampPaletteFile(), 0, PaletteKind::Default));
    QCOMPARE(palettes[PaletteKind::Menu].colourTable(), referenceTable(menu, 0, PaletteKind::Menu));
    QCOMPARE(entry(palettes[PaletteKind::Menu].colourTable(), 0).red, 9);

    const GamePalettes none = loadGamePalettes(game.filePath(QStringLiteral("nowhere")));
    QCOMPARE(none[PaletteKind::Menu].withGamma(3).colourTable(), referenceTable({}, 3, PaletteKind::Menu));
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
    QVERIFY(QDir::setCurrent(current));
    for (const PaletteKind kind : {PaletteKind::Default, PaletteKind::Menu})
        QCOMPARE(palettes[kind].colourTable(), referenceTable({}, 0, kind));
}

// The windows move the gamma bar back and forth over one palette read once;
// an offset added on top of the last one would drift the colours upwards.
void TestPalette::gammaReplacesRatherThanAccumulates()
{
    const Palette base = Palette::fromPaletteFile(rampPaletteFile(), PaletteKind::Default);
    const Palette moved = base.withGamma(40).withGamma(50).withGamma(10);
    QCOMPARE(moved.gamma(), 10);
    QCOMPARE(moved.colourTable(), referenceTable(rampPaletteFile(), 10, PaletteKind::Default));
    QCOMPARE(moved.withGamma(0), base);
    QCOMPARE(moved.colour(240).red, quint8(1));
    // Colour 7 is (7, 248, 3): at gamma 10 its green is held at 255.
    QCOMPARE(moved.argb(7), 0xff11ff0du);
    // A picture's own table read back gives the same colours, and so the same table.
    QCOMPARE(Palette::fromColourTable(moved.colourTable()).colourTable(), moved.colourTable());
}

// Single entries worked out by hand from the ramp file (colour k is
// k, 255 - k, k / 2), as blue, green, red, 0.
void TestPalette::entriesAtAGamma_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("gamma");
    QTest::addColumn<int>("k");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray ramp = rampPaletteFile();
    const int normal = int(PaletteKind::Default);
    const int menu = int(PaletteKind::Menu);
    QTest::newRow("colour 0 at gamma 0") << ramp << normal << 0 << 0 << QByteArray("\x00\xff\x00\x00", 4);
    QTest::newRow("colour 7 at 10: green held at 255") << ramp << normal << 10 << 7 << QByteArray("\x0d\xff\x11\x00", 4);
    QTest::newRow("colour 200 at 50: red 250") << ramp << normal << 50 << 200 << QByteArray("\x96\x69\xfa\x00", 4);
    QTest::newRow("colour 210 at 50: red held at 255") << ramp << normal << 50 << 210 << QByteArray("\x9b\x5f\xff\x00", 4);
    QTest::newRow("default colour 240 at 20: red 1") << ramp << normal << 20 << 240 << QByteArray("\x8c\x23\x01\x00", 4);
    QTest::newRow("menu colour 240 at 20: red from the file") << ramp << menu << 20 << 240 << QByteArray("\x8c\x23\xff\x00", 4);
    QTest::newRow("no file at 7: grey 39") << QByteArray() << menu << 7 << 5 << QByteArray("\x27\x27\x27\x00", 4);
}

void TestPalette::entriesAtAGamma()
{
    QFETCH(QByteArray, file);
    QFETCH(int, kind);
    QFETCH(int, gamma);
    QFETCH(int, k);
    QFETCH(QByteArray, expected);
    QCOMPARE(tableOf(file, gamma, PaletteKind(kind)).mid(4 * k, 4), expected);
}

void TestPalette::tableFollowsTheFileLayout_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("gamma");
    QByteArray bytes(65 + 1024 + 30, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 37 + 11) & 0xff); // every byte differs from its neighbours
    QTest::newRow("default, gamma 0") << bytes << int(PaletteKind::Default) << 0;
    QTest::newRow("default, gamma 50") << bytes << int(PaletteKind::Default) << 50;
    QTest::newRow("menu, gamma 23") << bytes << int(PaletteKind::Menu) << 23;
    QTest::newRow("cut inside colour 100") << bytes.left(65 + 4 * 100 + 2) << int(PaletteKind::Default) << 5;
}

void TestPalette::tableFollowsTheFileLayout()
{
    QFETCH(QByteArray, file);
    QFETCH(int, kind);
    QFETCH(int, gamma);
    QCOMPARE(tableOf(file, gamma, PaletteKind(kind)), referenceTable(file, gamma, PaletteKind(kind)));
}

QTEST_GUILESS_MAIN(TestPalette)
#include "tst_palette.moc"
