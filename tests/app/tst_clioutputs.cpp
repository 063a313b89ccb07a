/*
 * Checks what the program writes for other software by reading it back: palettes in four formats
 * and thumbnails as PNG. initTestCase makes one sample game, which the palette tests use as their
 * source; coloursOf turns any of the four formats into one list of colours, so a single comparison
 * serves them all. Output may go to a file or to standard output, and the tests also check that
 * nothing else lands in the folder.
 */
#include "CliProcess.h"
#include "core/pix/Palette.h"
#include "core/pix/PaletteFiles.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::readFileOrFail;
using quill::test::Run;
using quill::test::runCli;

namespace {

enum class Reader { Gimp, Adobe, Jasc, Swatch };

// The colours a palette file holds, read by the program's own readers (the
// swatch PNG by Qt's), in index order.
Result<QList<Rgb>> coloursOf(Reader reader, const QByteArray& file)
{
    // The swatch is a picture, not a palette file, so it takes its own path. The size is checked
    // first because the loop below reads 16 x 16 positions and must not reach outside the image.
    if (reader == Reader::Swatch) {
        const QImage image = QImage::fromData(file, "PNG");
        if (image.size() != QSize(16, 16))
            return Error{QStringLiteral("the swatch is not 16 x 16")};
        QList<Rgb> colours;
        for (int k = 0; k < 256; ++k) {
            // Colours run along the rows, 16 to a row: colour 37 is at column 5, row 2.
            const QRgb c = image.pixel(k % 16, k / 16);
            colours.append({quint8(qRed(c)), quint8(qGreen(c)), quint8(qBlue(c))});
        }
        return colours;
    }
    // Jasc is the last branch, so a reader added to the enum would be parsed as JASC unless it
    // gets a branch of its own.
    const Result<PaletteColours> read = reader == Reader::Gimp    ? readGimpPalette(file)
                                        : reader == Reader::Adobe ? readAdobeColourTable(file)
                                                                  : readJascPalette(file);
    if (!read)
        return Error{read.error()};
    return read->colours;
}

} // namespace

Q_DECLARE_METATYPE(Reader)

// The files quillmark-cli makes for other programs: palettes for paint
// programs and thumbnails for file managers.
class TestCliOutputs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void paletteReadsBackAsTheGamesTable_data();
    void paletteReadsBackAsTheGamesTable();
    void paletteNeedsAGame();
    void thumbnailFitsTheSize_data();
    void thumbnailFitsTheSize();

private:
    // Holds the sample game until the test object is destroyed; m_game is the path inside it, and
    // both are shared by the tests.
    QTemporaryDir m_dir;
    QString m_game;
};

void TestCliOutputs::initTestCase()
{
    m_game = m_dir.filePath(QStringLiteral("game"));
    QCOMPARE(runCli({QStringLiteral("make-sample"), m_game}).exitCode, 0);
}

void TestCliOutputs::paletteReadsBackAsTheGamesTable_data()
{
    // An empty name in the column out means that the palette is read from standard output.
    QTest::addColumn<QStringList>("args"); // after "palette"; "@out" is the file written, "-" standard output
    QTest::addColumn<QString>("out");
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<bool>("menu");
    QTest::newRow("GIMP by the extension") << QStringList{"@out"} << "game.gpl" << Reader::Gimp << false;
    QTest::newRow("Adobe by the extension, the menu palette") << QStringList{"@out", "--menu"} << "menu.act" << Reader::Adobe << true;
    // The .pal extension alone doesn't settle the format, so this row names it.
    QTest::newRow("JASC under .pal by name") << QStringList{"--format", "jasc", "@out"} << "paint.pal" << Reader::Jasc << false;
    QTest::newRow("swatch PNG by the extension") << QStringList{"@out"} << "swatch.PNG" << Reader::Swatch << false;
    // The extension .txt names no palette format; the option must decide, here in its --opt=value
    // spelling.
    QTest::newRow("--format over the extension") << QStringList{"@out", "--format=gimp"} << "palette.txt" << Reader::Gimp << false;
    QTest::newRow("to standard output") << QStringList{"-", "--format", "act", "--menu"} << "" << Reader::Adobe << true;
}

// Each colour as the game's palette file gives it at gamma 0, the default
// palette's colour 240 with red 1 as the game shows it.
void TestCliOutputs::paletteReadsBackAsTheGamesTable()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    QFETCH(Reader, reader);
    QFETCH(bool, menu);
    QTemporaryDir work;
    // The output path is known only once the row's own folder exists, so the placeholder is
    // replaced here.
    for (QString& arg : args)
        if (arg == QLatin1String("@out"))
            arg = work.filePath(out);
    const Run run = runCli(QStringList{QStringLiteral("palette"), QStringLiteral("--game"), m_game} + args);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QByteArray file = out.isEmpty() ? run.out : readFileOrFail(work.filePath(out));

    const Result<QList<Rgb>> colours = coloursOf(reader, file);
    QVERIFY2(colours.ok(), qPrintable(colours.error()));
    const PaletteKind kind = menu ? PaletteKind::Menu : PaletteKind::Default;
    const QByteArray table = buildColourTable(
        readFileOrFail(m_game + QLatin1String(menu ? "/data/reg/palettes/draceflc.pal" : "/data/reg/palettes/drrender.pal")), 0, kind);
    QCOMPARE(colours->size(), 256);
    for (int k = 0; k < 256; ++k) {
        // The table stores blue, green, red and one more byte for each colour, so colour 10 has
        // its blue at byte 40 and its red at byte 42. The casts turn plain char into 0 to 255.
        const Rgb wanted{quint8(table[4 * k + 2]), quint8(table[4 * k + 1]), quint8(table[4 * k])};
        QVERIFY2(colours->at(k) == wanted, qPrintable(QStringLiteral("colour %1").arg(k)));
    }
}

// A grey table would be no game's palette: without a game there is none to write.
void TestCliOutputs::paletteNeedsAGame()
{
    QTemporaryDir work;
    const Run none = runCli({QStringLiteral("palette"), work.filePath(QStringLiteral("p.gpl"))});
    QCOMPARE(none.exitCode, 1);
    QVERIFY2(none.err.contains("--game"), none.err.constData());
    // Here a game is named, but its folder is empty and so has no palette file; that must fail
    // too.
    const Run empty = runCli({QStringLiteral("palette"), QStringLiteral("--game"), work.path(), work.filePath(QStringLiteral("p.gpl"))});
    QCOMPARE(empty.exitCode, 1);
    // Neither call may leave a file behind, not even an empty p.gpl.
    QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList());
}

void TestCliOutputs::thumbnailFitsTheSize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QSize>("expected");
    // The longer side sets the scale: 64 down to 16 is a quarter, so 32 becomes 8. A limit of 256
    // exceeds both sides and must not enlarge the frame.
    QTest::newRow("a larger frame is scaled down, its aspect kept") << 16 << "thumb.png" << QSize(16, 8);
    QTest::newRow("a frame that fits stays 1:1") << 256 << "thumb.png" << QSize(64, 32);
    QTest::newRow("- is standard output, not a file of that name") << 16 << "-" << QSize(16, 8);
}

void TestCliOutputs::thumbnailFitsTheSize()
{
    QFETCH(int, size);
    QFETCH(QString, out);
    QFETCH(QSize, expected);
    QTemporaryDir work;
    const QString pix = work.filePath(QStringLiteral("T.PIX"));
    // The second frame is square, so the expected 2:1 sizes can only come from the first.
    test::writeFileOrFail(pix, encodePix({test::patternFrame("T.PIX", 64, 32), test::patternFrame("U.PIX", 8, 8, 1)}));
    // Run in the folder, so that a file named "-" would land there.
    const Run run = runCli({QStringLiteral("thumbnail"), pix, out, QString::number(size)}, work.path());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const bool toStandardOutput = out == QLatin1String("-");
    // The format is given explicitly, so output that is not PNG loads as a null image and fails
    // the size check.
    const QImage image = toStandardOutput ? QImage::fromData(run.out, "PNG") : QImage(work.filePath(out), "PNG");
    QCOMPARE(image.size(), expected);
    // For standard output the folder must still hold only the PIX file, which shows that no file
    // called - was made.
    QCOMPARE(QDir(work.path()).entryList(QDir::Files), toStandardOutput ? QStringList{"T.PIX"} : QStringList({"T.PIX", out}));
    if (!toStandardOutput)
        QVERIFY(run.out.isEmpty());
}

QTEST_MAIN(TestCliOutputs)
#include "tst_clioutputs.moc"
