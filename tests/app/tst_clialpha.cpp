/*
 * Checks how transparency passes through the command line program in both directions. The import
 * tests build a small row of pixels around a reserved palette entry, write it as a PNG and read
 * back the indices the program stored. The export test takes the PNG apart chunk by chunk,
 * compares it with a plain export and imports it again. They all use one sample game, made on
 * first use, whose palette also yields the test colours.
 */
#include "CliProcess.h"
#include "core/exchange/ColourMatch.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"
#include "support/PictureFiles.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QtEndian>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace quill;
using quill::test::readFileOrFail;
using quill::test::Run;
using quill::test::runCli;
using quill::test::writeFileOrFail;

namespace {

struct SampleGame {
    QTemporaryDir folder;
    // Built from folder, so folder has to be declared before it. The subfolder does not exist at
    // first, which is how sampleGame() knows the game is still to be made.
    QString dir = folder.filePath(QStringLiteral("game"));
    Palette palette;
};

const SampleGame& sampleGame()
{
    static SampleGame game;
    if (!QFile::exists(game.dir)) {
        runCli({QStringLiteral("make-sample"), game.dir});
        game.palette = Palette::fromPaletteFile(readFileOrFail(game.dir + QStringLiteral("/data/reg/palettes/drrender.pal")),
                                                PaletteKind::Default);
    }
    return game;
}

QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

// A palette can hold the same colour more than once, so the first entry that has it counts; -1
// means that none does.
int lowestIndexOf(const Palette& palette, Rgb colour)
{
    for (int k = 0; k < 256; ++k)
        if (palette.colour(k) == colour)
            return k;
    return -1;
}

// A colour the palette lacks whose nearest palette colour is entry n's: the
// colour a matcher that ignored the reserved index would give n.
std::optional<Rgb> nearOnlyTo(const Palette& palette, int n)
{
    const Rgb base = palette.colour(n);
    // Stops at 255 so that a bright channel cannot wrap round: 250 moved by 10 gives 255, not 4.
    auto nudge = [](int c, int d) { return quint8(std::min(c + d, 255)); };
    // Small steps come first, to stay close to the entry. A pure white entry cannot move at all,
    // so it ends without a value.
    for (int d = 1; d < 16; ++d) {
        const Rgb near{nudge(base.red, d), nudge(base.green, d), nudge(base.blue, d)};
        // A colour that the palette holds would match exactly and say nothing about nearest
        // matches.
        if (lowestIndexOf(palette, near) >= 0)
            continue;
        const RgbImage one{1, 1, bytesOf({near.red, near.green, near.blue})};
        // The matcher is called here with no index reserved, so its answer shows what plain
        // matching would choose.
        if (matchColours(one, palette.colourTable()).image.at(0, 0) == n)
            return near;
    }
    return std::nullopt;
}

constexpr int kOther = 200; // a palette entry that is neither reserved index of the cases
constexpr int kRowWidth = 12;

struct Pixel {
    Rgb colour;
    int alpha;
};

// The row every case imports: a transparent white, the same colour of entry
// kOther just below and just at half alpha, the reserved entry's exact colour,
// and then only colours nearest to the reserved entry.
QList<Pixel> caseRow(const Palette& palette, int reserved, Rgb near)
{
    // Alpha 127 and 128 lie on either side of the limit: the first is expected to become
    // transparent, the second to keep its colour.
    QList<Pixel> row{{{255, 255, 255}, 0}, {palette.colour(kOther), 127}, {palette.colour(kOther), 128}, {palette.colour(reserved), 255}};
    // Fills pixels 4 to 11, eight in all, with the colour that plain matching would give the
    // reserved entry.
    while (row.size() < kRowWidth)
        row.append({near, 255});
    return row;
}

// Field by field, colour type 6 (RGBA).
QByteArray rgbaPng(const QList<Pixel>& row)
{
    QByteArray samples;
    for (const Pixel& p : row)
        samples += bytesOf({p.colour.red, p.colour.green, p.colour.blue, p.alpha});
    return test::pngFile(int(row.size()), 1, 8, 6, {samples});
}

// A palette of the picture's own, one entry per pixel, alpha in tRNS.
QByteArray indexedPngWithAlpha(const QList<Pixel>& row)
{
    // Entry x belongs to pixel x even where colours repeat, because the two kOther pixels differ
    // only in alpha and need entries of their own.
    QImage image(int(row.size()), 1, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (const Pixel& p : row)
        colours.append(qRgba(p.colour.red, p.colour.green, p.colour.blue, p.alpha));
    // The table has to be set before the pixels, since setPixel refuses an index that lies outside
    // it.
    image.setColorTable(colours);
    for (int x = 0; x < row.size(); ++x)
        image.setPixel(x, 0, uint(x));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The frame starts out filled with index 5, which is neither kOther nor a reserved index of the
// cases, so an import that changed nothing would be noticed.
QByteArray rowPix(const IndexedImage& row = IndexedImage{kRowWidth, 1, QByteArray(kRowWidth, '\x05')})
{
    return encodePix({{"ROW.PIX", row}});
}

IndexedImage frameOf(const QString& pix)
{
    const QByteArray bytes = readFileOrFail(pix);
    return readFramePixels(bytes, indexFrames(bytes).frames.value(0));
}

struct Chunk {
    QByteArray type;
    QByteArray data;
};

QList<Chunk> pngChunks(const QByteArray& png)
{
    QList<Chunk> chunks;
    // The chunks follow the 8 signature bytes. Each has 4 bytes of length, 4 of type, the data and
    // 4 of checksum, hence the 12: a first chunk with 13 bytes of data starts at 8 and the next at
    // 33.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qsizetype(qFromBigEndian<quint32>(png.constData() + at));
        chunks.append({png.mid(at + 4, 4), png.mid(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

} // namespace

// Pictures with transparency on the command line: a picture's holes become
// the frame's transparent index on import, and that index is transparent in
// the PNG that export --alpha writes.
class TestCliAlpha : public QObject {
    Q_OBJECT

private slots:
    void transparentPixelsTakeTheIndex_data();
    void transparentPixelsTakeTheIndex();
    void opaquePicturesMatchAsBefore();
    void alphaExportMarksTheEntry_data();
    void alphaExportMarksTheEntry();
};

void TestCliAlpha::transparentPixelsTakeTheIndex_data()
{
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("reserved");
    QTest::newRow("RGBA, the default index 0") << false << QStringList() << 0;
    // The option is given once as two arguments and in the next row with an equals sign, so both
    // spellings are covered.
    QTest::newRow("RGBA, --transparent-index 37") << false << QStringList{"--transparent-index", "37"} << 37;
    QTest::newRow("RGBA, index 37, dithered") << false << QStringList{"--transparent-index=37", "--dither"} << 37;
    QTest::newRow("indexed with transparent entries, index 255") << true << QStringList{"--transparent-index", "255"} << 255;
}

void TestCliAlpha::transparentPixelsTakeTheIndex()
{
    QFETCH(bool, indexed);
    QFETCH(QStringList, options);
    QFETCH(int, reserved);
    const SampleGame& game = sampleGame();
    const std::optional<Rgb> near = nearOnlyTo(game.palette, reserved);
    QVERIFY2(near, "the palette has no colour nearest to the reserved entry");
    // If an earlier entry had the same colour, the expected index of pixel 3 would hang on how the
    // matcher breaks ties.
    QCOMPARE(lowestIndexOf(game.palette, game.palette.colour(reserved)), reserved);
    const QList<Pixel> row = caseRow(game.palette, reserved, *near);

    QTemporaryDir work;
    const QString pix = work.filePath(QStringLiteral("ROW.PIX"));
    const QString picture = work.filePath(QStringLiteral("row.png"));
    writeFileOrFail(pix, rowPix());
    writeFileOrFail(picture, indexed ? indexedPngWithAlpha(row) : rgbaPng(row));
    const Run run = runCli(QStringList{QStringLiteral("import"), pix, QStringLiteral("#0"), picture, QStringLiteral("--game"),
                                       game.dir, QStringLiteral("--match")} + options);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // Only the pixels with alpha 0 and 127 count. Pixel 3 ends up with the same index, but by its
    // colour.
    QVERIFY2(run.out.contains(", 2 transparent"), run.out.constData());

    const IndexedImage frame = frameOf(pix);
    QCOMPARE(frame.at(0, 0), reserved); // alpha 0
    QCOMPARE(frame.at(1, 0), reserved); // alpha 127
    QCOMPARE(frame.at(2, 0), kOther);   // alpha 128 is there
    QCOMPARE(frame.at(3, 0), reserved); // the reserved entry's own colour
    // An opaque pixel may take the reserved index only through the exact colour; one that is
    // merely near has to go to another entry, or it would turn into a hole.
    for (int x = 4; x < kRowWidth; ++x)
        QVERIFY2(frame.at(x, 0) != reserved, qPrintable(QStringLiteral("pixel %1 took the transparent index").arg(x)));
}

// Without a transparent pixel an alpha channel changes nothing: the picture
// matches as the same colours without alpha do, the reserved index included.
void TestCliAlpha::opaquePicturesMatchAsBefore()
{
    const SampleGame& game = sampleGame();
    const std::optional<Rgb> near = nearOnlyTo(game.palette, 0);
    QVERIFY(near);
    QList<Pixel> row = caseRow(game.palette, 0, *near);
    QByteArray rgb;
    for (Pixel& p : row) {
        // Making every pixel opaque leaves the two pictures with the same colours, one with an
        // alpha channel and one of colour type 2 without.
        p.alpha = 255;
        rgb += bytesOf({p.colour.red, p.colour.green, p.colour.blue});
    }
    QTemporaryDir work;
    QList<IndexedImage> frames;
    for (const QByteArray& png : {rgbaPng(row), test::pngFile(kRowWidth, 1, 8, 2, {rgb})}) {
        const QString pix = work.filePath(QStringLiteral("ROW%1.PIX").arg(frames.size()));
        const QString picture = work.filePath(QStringLiteral("row%1.png").arg(frames.size()));
        writeFileOrFail(pix, rowPix());
        writeFileOrFail(picture, png);
        const Run run = runCli({QStringLiteral("import"), pix, QStringLiteral("#0"), picture, QStringLiteral("--game"), game.dir,
                                QStringLiteral("--match")});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY(!run.out.contains("transparent"));
        frames.append(frameOf(pix));
    }
    QCOMPARE(frames[0].pixels, frames[1].pixels);
    // With no hole in the picture index 0 is not held back, so the near colour does take it, the
    // opposite of what the test above expects.
    QCOMPARE(frames[0].at(kRowWidth - 1, 0), 0);
}

void TestCliAlpha::alphaExportMarksTheEntry_data()
{
    QTest::addColumn<QString>("target"); // "" the folder, "-" standard output, else a file name
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("entry");
    QTest::newRow("to a file, the default entry 0") << "out.png" << QStringList() << 0;
    QTest::newRow("to a file, entry 200") << "out.png" << QStringList{"--transparent-index", "200"} << 200;
    QTest::newRow("into a folder, entry 255") << "" << QStringList{"--transparent-index=255"} << 255;
    QTest::newRow("to standard output, entry 7") << "-" << QStringList{"--transparent-index", "7"} << 7;
}

// Entry N and no other is transparent, everything else is the plain PNG
// export's, and the picture imports back into the frame unchanged.
void TestCliAlpha::alphaExportMarksTheEntry()
{
    QFETCH(QString, target);
    QFETCH(QStringList, options);
    QFETCH(int, entry);
    const SampleGame& game = sampleGame();
    QTemporaryDir work;
    const QString pix = work.filePath(QStringLiteral("ROW.PIX"));
    const IndexedImage frame = test::patternImage(23, 9, 3);
    writeFileOrFail(pix, encodePix({{"ROW.PIX", frame}}));
    // An empty target passes the folder and leaves the file's name to the program; "-" goes
    // through as it is.
    const QString where = target.isEmpty() ? work.path() : target == QLatin1String("-") ? target : work.filePath(target);
    const Run run = runCli(QStringList{QStringLiteral("export"), pix, QStringLiteral("#0"), where, QStringLiteral("--alpha"),
                                       QStringLiteral("--game"), game.dir} + options);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // Listed before plain.png is written into the same folder, or that file would be counted too.
    const QStringList written = QDir(work.path()).entryList({QStringLiteral("*.png"), QStringLiteral("*.PNG")}, QDir::Files);
    QCOMPARE(written.size(), target == QLatin1String("-") ? 0 : 1);
    const QByteArray png = written.isEmpty() ? run.out : readFileOrFail(work.filePath(written.first()));

    const QList<Chunk> chunks = pngChunks(png);
    const auto trns = std::find_if(chunks.cbegin(), chunks.cend(), [](const Chunk& c) { return c.type == "tRNS"; });
    QVERIFY(trns != chunks.cend());
    QCOMPARE((trns - 1)->type, QByteArray("PLTE"));
    // A tRNS chunk may stop early, and the entries it leaves out are opaque. Entry 7 therefore
    // needs 8 bytes, seven of 255 and a final 0, while entry 0 needs a single one.
    QByteArray alphas(entry + 1, '\xff');
    alphas[entry] = '\0';
    QCOMPARE(trns->data, alphas);

    const QImage image = QImage::fromData(png, "PNG");
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QCOMPARE(qAlpha(image.colorTable().value(entry)), 0);
    // Looks at some other entry: 0, or 1 when 0 is the transparent one itself.
    QCOMPARE(qAlpha(image.colorTable().value(entry == 0 ? 1 : 0)), 255);

    const QString plain = work.filePath(QStringLiteral("plain.png"));
    QCOMPARE(runCli({QStringLiteral("export"), pix, QStringLiteral("#0"), plain, QStringLiteral("--game"), game.dir}).exitCode, 0);
    QByteArray withoutTrns = png;
    // The chunk begins with its length, 4 bytes before the type that indexOf finds. For entry 200
    // the data is 201 bytes, so 213 bytes are cut out, and the rest has to equal the plain export.
    withoutTrns.remove(png.indexOf("tRNS") - 4, 12 + trns->data.size());
    QCOMPARE(withoutTrns, readFileOrFail(plain));

    const QString back = work.filePath(QStringLiteral("back.png"));
    writeFileOrFail(back, png);
    // Neither --match nor an index is given: the picture still carries the game's palette, so its
    // indices have to return as they were, the transparent one included.
    const Run imported = runCli({QStringLiteral("import"), pix, QStringLiteral("#0"), back, QStringLiteral("--game"), game.dir});
    QVERIFY2(imported.exitCode == 0, imported.err.constData());
    QCOMPARE(frameOf(pix).pixels, frame.pixels);
}

QTEST_MAIN(TestCliAlpha)
#include "tst_clialpha.moc"
