/*
 * Checks that palette files keep their colours on the way out and back in. The sample game's
 * palette goes through each writer and the matching reader and must return unchanged, while
 * separate tests pin the exact bytes written and feed the readers handmade files, good and bad.
 * The tests that have a _data method take their rows from it: the row holds the file's bytes and
 * the reader as a callable, so one test body serves every format. A last pair of methods checks
 * how a path and an optional format name settle which format is used.
 */
#include "core/game/SampleGame.h"
#include "core/pix/Palette.h"
#include "core/pix/PaletteFiles.h"

#include <QTest>

#include <functional>

using namespace quill;

namespace {

using Reader = std::function<Result<PaletteColours>(QByteArrayView)>;

// The sample game's default palette: 256 distinct colours, and colour 240
// with the red 1 the game gives it, which a writer must not lose.
Palette gamePalette()
{
    return Palette::fromPaletteFile(samplePaletteFile(false), PaletteKind::Default);
}

QByteArray gimpFile(const QByteArray& body)
{
    return "GIMP Palette\nName: test\n#\n" + body;
}

// Builds 256 colours of three bytes, all 5, and a four-byte trailer: the colour count, then the
// transparent index, high byte first. For example actFile(257, 0xFFFF) ends in 01 01 FF FF and is
// 772 bytes long. An index of 0xFFFF means that no colour is transparent.
QByteArray actFile(int count, int transparent)
{
    QByteArray file(768, '\x05');
    file.append(char(count >> 8)).append(char(count & 0xFF)).append(char(transparent >> 8)).append(char(transparent & 0xFF));
    return file;
}

} // namespace

// Test columns are stored as QVariant, which needs the type declared to the meta-type system. The
// macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Reader)

class TestPaletteFiles : public QObject {
    Q_OBJECT

private slots:
    void everyFormatGivesBackTheGamesColours_data();
    void everyFormatGivesBackTheGamesColours();
    void writtenAsTheFormatsLayThemOut();
    void readersTakeWhatPaintProgramsWrite();
    void readersRefuseWhatIsNoPalette_data();
    void readersRefuseWhatIsNoPalette();
    void formatChoice_data();
    void formatChoice();
};

void TestPaletteFiles::everyFormatGivesBackTheGamesColours_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<int>("transparent"); // -1: none

    const Palette palette = gamePalette();
    // The reader is wrapped in Reader explicitly because the stream operator takes the type it is
    // given, and a bare function pointer would not match the column's declared type.
    QTest::newRow("GIMP") << writeGimpPalette(palette, QStringLiteral("drrender")) << Reader(readGimpPalette) << -1;
    QTest::newRow("Adobe") << writeAdobeColourTable(palette) << Reader(readAdobeColourTable) << -1;
    // Index 0 gets a row of its own so that a transparent first colour is not mistaken for having
    // none; the test tells them apart as 0 and -1.
    QTest::newRow("Adobe with transparent 0") << writeAdobeColourTable(palette, 0) << Reader(readAdobeColourTable) << 0;
    QTest::newRow("Adobe with transparent 255") << writeAdobeColourTable(palette, 255) << Reader(readAdobeColourTable) << 255;
    QTest::newRow("JASC") << writeJascPalette(palette) << Reader(readJascPalette) << -1;
}

void TestPaletteFiles::everyFormatGivesBackTheGamesColours()
{
    QFETCH(QByteArray, file);
    QFETCH(Reader, reader);
    QFETCH(int, transparent);
    const Result<PaletteColours> read = reader(file);
    // The result has to be checked before the arrow is used on it, since a failed read holds an
    // error and no colours.
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QCOMPARE(read->colours.size(), 256);
    const Palette palette = gamePalette();
    for (int k = 0; k < 256; ++k)
        QCOMPARE(read->colours[k], palette.colour(k));
    // A format that went through fewer bits per component could round this 1 to 0, so it is
    // checked by its number and not only against the palette.
    QCOMPARE(read->colours[240].red, quint8(1));
    QCOMPARE(toPalette(read.value()), palette);
    QCOMPARE(read->transparent.value_or(-1), transparent);
}

void TestPaletteFiles::writtenAsTheFormatsLayThemOut()
{
    const Palette palette = gamePalette();
    const Rgb c17 = palette.colour(17);

    // A line break inside the name would start a new line in the middle of the GIMP header, so the
    // writer has to turn it into a space.
    const QByteArray gimp = writeGimpPalette(palette, QStringLiteral("two\nlines"));
    QVERIFY(gimp.startsWith("GIMP Palette\nName: two lines\nColumns: 16\n"));
    // The leading line break ties the match to the start of a line, and each component is padded
    // to three places: 1, 20, 255 is written as "  1  20 255".
    QVERIFY(gimp.contains(QString::asprintf("\n%3d %3d %3d\tIndex 17\n", c17.red, c17.green, c17.blue).toLatin1()));

    const QByteArray act = writeAdobeColourTable(palette);
    // With no transparent index there is no trailer, just 256 times 3 bytes.
    QCOMPARE(act.size(), 768);
    const char rgb17[] = {char(c17.red), char(c17.green), char(c17.blue)};
    QCOMPARE(act.mid(3 * 17, 3), QByteArray(rgb17, 3));
    // Count 256 is 01 00 and index 7 is 00 07. The length 4 is given because the literal has zero
    // bytes inside, at which a plain string would end.
    QCOMPARE(writeAdobeColourTable(palette, 7).mid(768), QByteArray("\x01\x00\x00\x07", 4));

    const QByteArray jasc = writeJascPalette(palette);
    QVERIFY(jasc.startsWith("JASC-PAL\r\n0100\r\n256\r\n"));
    // Splitting at the line feed leaves the carriage return at the end of each piece. Three header
    // lines come first, so colour 17 is piece 20.
    QCOMPARE(jasc.split('\n').at(3 + 17), QString::asprintf("%d %d %d\r", c17.red, c17.green, c17.blue).toLatin1());
    QVERIFY(jasc.endsWith("\r\n"));
}

// Files as GIMP, Paint Shop Pro and Photoshop save them, not only as we do.
void TestPaletteFiles::readersTakeWhatPaintProgramsWrite()
{
    // One file gathers what a GIMP reader has to put up with: CRLF endings, a comment, an empty
    // line, names with spaces, tabs between numbers and a colour with no name.
    const Result<PaletteColours> gimp = readGimpPalette(
        "GIMP Palette\r\nName: Named colours\r\nColumns: 4\r\n# a comment\r\n\r\n"
        "255   0   0\tBright red\r\n  0 128   0 Green, with spaces\r\n\t1\t2\t3\r\n");
    QVERIFY2(gimp.ok(), qPrintable(gimp.error()));
    QCOMPARE(gimp->colours, (QList<Rgb>{{255, 0, 0}, {0, 128, 0}, {1, 2, 3}}));

    // Bare line feeds and an empty last line are accepted here, although the writer ends its lines
    // with CRLF.
    const Result<PaletteColours> jasc = readJascPalette("JASC-PAL\n0100\n2\n10 20 30\n40 50 60\n\n");
    QVERIFY2(jasc.ok(), qPrintable(jasc.error()));
    QCOMPARE(jasc->colours, (QList<Rgb>{{10, 20, 30}, {40, 50, 60}}));

    // The file still holds all 256 triplets, but the trailer's count of 16 decides how many are
    // returned.
    const Result<PaletteColours> act = readAdobeColourTable(actFile(16, 0xFFFF));
    QVERIFY2(act.ok(), qPrintable(act.error()));
    QCOMPARE(act->colours.size(), 16);
    QVERIFY(!act->transparent.has_value());
}

void TestPaletteFiles::readersRefuseWhatIsNoPalette_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QString>("because");

    const Reader gimp = readGimpPalette;
    const Reader act = readAdobeColourTable;
    const Reader jasc = readJascPalette;
    // 257 good lines, one more than a palette can hold, so nothing but their number is wrong.
    QByteArray tooMany;
    for (int k = 0; k < 257; ++k)
        tooMany += "1 2 3\n";

    QTest::newRow("GIMP: no header") << QByteArray("255 0 0\n") << gimp << "does not start";
    QTest::newRow("GIMP: component 256") << gimpFile("256 0 0\n") << gimp << "line 4";
    QTest::newRow("GIMP: two numbers") << gimpFile("1 2\n") << gimp << "line 4";
    QTest::newRow("GIMP: negative") << gimpFile("1 -2 3\n") << gimp << "line 4";
    QTest::newRow("GIMP: 257 colours") << gimpFile(tooMany) << gimp << "more than 256";
    QTest::newRow("GIMP: no colours") << gimpFile("") << gimp << "no colours";
    // 307200 spaces hold no colour either, yet the reason expected is the size, so the size has to
    // be judged before the lines are.
    QTest::newRow("GIMP: megabytes") << gimpFile(QByteArray(300 * 1024, ' ')) << gimp << "too large";
    QTest::newRow("Adobe: 767 bytes") << QByteArray(767, '\0') << act << "767 bytes";
    QTest::newRow("Adobe: a PNG") << QByteArray("\x89PNG\r\n\x1a\n", 8) << act << "8 bytes";
    QTest::newRow("Adobe: count 0") << actFile(0, 0xFFFF) << act << "claims 0";
    QTest::newRow("Adobe: count 257") << actFile(257, 0xFFFF) << act << "claims 257";
    // With 16 colours the valid indices are 0 to 15, which makes 16 the first bad one.
    QTest::newRow("Adobe: transparent beyond count") << actFile(16, 16) << act << "transparent index 16";
    QTest::newRow("JASC: wrong version") << QByteArray("JASC-PAL\n0200\n1\n1 2 3\n") << jasc << "does not start";
    QTest::newRow("JASC: count not a number") << QByteArray("JASC-PAL\n0100\nmany\n1 2 3\n") << jasc << "\"many\"";
    QTest::newRow("JASC: fewer colours than counted") << QByteArray("JASC-PAL\n0100\n3\n1 2 3\n") << jasc << "names 3";
    // The extra line holds a colour; an empty line after the last colour is no fault, as the
    // reader test above shows.
    QTest::newRow("JASC: more lines than counted") << QByteArray("JASC-PAL\n0100\n1\n1 2 3\n4 5 6\n") << jasc << "more lines";
    QTest::newRow("JASC: letters for a colour") << QByteArray("JASC-PAL\n0100\n1\nred\n") << jasc << "line 4";
}

void TestPaletteFiles::readersRefuseWhatIsNoPalette()
{
    QFETCH(QByteArray, file);
    QFETCH(Reader, reader);
    QFETCH(QString, because);
    const Result<PaletteColours> read = reader(file);
    QVERIFY(!read.ok());
    QVERIFY2(read.error().contains(because), qPrintable(read.error()));
}

void TestPaletteFiles::formatChoice_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format"); // -1: refused

    // An empty name leaves the choice to the extension, which is matched whatever its case. A name
    // that is given decides alone, even if it is unknown and the extension is good.
    QTest::newRow(".gpl") << "out/game.gpl" << "" << int(PaletteFormat::Gimp);
    QTest::newRow(".ACT in capitals") << "GAME.ACT" << "" << int(PaletteFormat::Adobe);
    QTest::newRow(".png") << "swatches.png" << "" << int(PaletteFormat::SwatchPng);
    QTest::newRow(".pal is the game's own format") << "drrender.pal" << "" << -1;
    QTest::newRow(".pal written as JASC by name") << "drrender.pal" << "JASC" << int(PaletteFormat::Jasc);
    QTest::newRow("name wins over extension") << "x.png" << "gimp" << int(PaletteFormat::Gimp);
    QTest::newRow("adobe by name") << "x" << "adobe" << int(PaletteFormat::Adobe);
    QTest::newRow("swatch by name") << "x.bin" << "swatch" << int(PaletteFormat::SwatchPng);
    QTest::newRow("unknown name") << "x.gpl" << "aco" << -1;
    QTest::newRow("unknown extension") << "x.txt" << "" << -1;
    QTest::newRow("no extension") << "palette" << "" << -1;
}

void TestPaletteFiles::formatChoice()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(int, format);
    const Result<PaletteFormat> chosen = choosePaletteFormat(path, name);
    // Compares success with expectation both ways, so a row marked -1 fails if a format is chosen,
    // and the others fail if none is.
    QCOMPARE(chosen.ok(), format >= 0);
    if (chosen.ok())
        QCOMPARE(int(chosen.value()), format);
    else
        QVERIFY(!chosen.error().isEmpty());
}

QTEST_GUILESS_MAIN(TestPaletteFiles)
#include "tst_palettefiles.moc"
