/*
 * Checks which picture files StoredPicture::open accepts for sending their rows straight from the
 * file, and which it declines. For an accepted file the rows are joined and compared with the
 * image the file was made from. A second test shortens the file between opening and sending, and
 * looks at the error that comes out. Both depend on the system mapping files into memory and are
 * skipped where it does not.
 */
#include "core/exchange/StoredPicture.h"
#include "core/pix/Palette.h"
#include "support/Fixtures.h"
#include "support/PictureFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using namespace quill::test;

// Lets the optional palette be a column of the test table, whose values are stored by their meta
// type.
Q_DECLARE_METATYPE(std::optional<Palette>)

// The pictures pack sends from their files as they lie, and what it says of
// one cut short while it is sent.
class TestStoredPicture : public QObject {
    Q_OBJECT

private slots:
    void takesOnlyWhatGoesInAsItIs_data();
    void takesOnlyWhatGoesInAsItIs();
    void aPictureCutShortWhileSentSaysSo();
};

void TestStoredPicture::takesOnlyWhatGoesInAsItIs_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<std::optional<Palette>>("game");
    QTest::addColumn<int>("colours");
    QTest::addColumn<bool>("taken");
    // A row of 13 pixels takes 16 bytes in an 8-bit BMP, so three fill bytes have to be left out
    // when the rows are sent.
    const IndexedImage image = patternImage(13, 5, 3); // rows with fill bytes
    const Palette game = paletteOf({{10, 20, 30}});
    const Palette other = paletteOf({{200, 20, 30}});
    // The choice travels through the table as a plain int, which needs no meta type of its own,
    // and is cast back in the test.
    const auto keep = int(ColourChoice::KeepIndices);
    const auto ask = int(ColourChoice::Unsaid);
    QTest::newRow("8-bit, no game palette") << paletteBmp(image, 8, game.colourTable()) << std::optional<Palette>() << ask << true;
    QTest::newRow("8-bit in the game's colours") << paletteBmp(image, 8, game.colourTable()) << std::optional(game) << ask << true;
    QTest::newRow("8-bit in other colours, indices kept") << paletteBmp(image, 8, other.colourTable()) << std::optional(game) << keep << true;
    // Same file and same game palette as the row above. Only the user's choice differs: with
    // nothing said about colours, the indices cannot be taken over unseen.
    QTest::newRow("8-bit in other colours: judged by its pixels") << paletteBmp(image, 8, other.colourTable()) << std::optional(game) << ask << false;
    // In this row and the two after it the pixels do not lie in the file as one plain byte each:
    // they are packed two to a byte, run-length coded or compressed. Such rows cannot be sent as
    // they lie.
    QTest::newRow("4-bit") << paletteBmp(image, 4, game.colourTable()) << std::optional<Palette>() << ask << false;
    QTest::newRow("RLE8") << rle8Bmp(image, game.colourTable(), false) << std::optional<Palette>() << ask << false;
    QTest::newRow("PNG") << indexedPng(image, 8, game.colourTable()) << std::optional<Palette>() << ask << false;
}

void TestStoredPicture::takesOnlyWhatGoesInAsItIs()
{
    QFETCH(QByteArray, file);
    QFETCH(std::optional<Palette>, game);
    QFETCH(int, colours);
    QFETCH(bool, taken);
    if (!FileBytes::systemMaps())
        QSKIP("the system does not map files here");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture"));
    writeFileOrFail(path, file);
    ImportChoice choice;
    choice.colours = static_cast<ColourChoice>(colours);
    const std::optional<StoredPicture> picture = StoredPicture::open(path, game, choice);
    QCOMPARE(picture.has_value(), taken);
    // For a file that is declined the test ends here, as there is no picture to read rows from.
    if (!picture)
        return;
    QByteArray rows;
    for (const QByteArrayView row : picture->rowsTopFirst())
        rows.append(row);
    // The image is not in the table, so it is made again. The arguments have to stay the same as
    // in the data function above.
    const IndexedImage image = patternImage(13, 5, 3);
    QCOMPARE(picture->width(), image.width);
    QCOMPARE(picture->height(), image.height);
    // Equal only if the rows come top row first and without their fill bytes.
    QCOMPARE(rows, image.pixels);
}

void TestStoredPicture::aPictureCutShortWhileSentSaysSo()
{
    if (!FileBytes::systemMaps())
        QSKIP("the system does not map files here");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.bmp"));
    // The pixels alone take 1024 * 1024 bytes, so the cut to 4096 bytes below leaves at most four
    // of the 1024 rows.
    writeFileOrFail(path, paletteBmp(patternImage(1024, 1024, 5), 8, paletteOf({}).colourTable()));
    const std::optional<StoredPicture> picture = StoredPicture::open(path, std::nullopt, ImportChoice{});
    QVERIFY(picture);
    // The cut comes after open has accepted the file, so the loss can only show while the rows are
    // being read.
    QVERIFY(QFile::resize(path, 4096));
    const QString target = dir.filePath(QStringLiteral("out.pix"));
    QFile out(target);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // The result of the write passes through the picture, which can tell that its own file became
    // shorter. The message then names the picture and not out.pix, the file being written.
    const Status written = picture->asWritten(writeAllPieces(out.handle(), target, picture->rowsTopFirst()));
    QVERIFY(!written.ok());
    QCOMPARE(written.error(), QStringLiteral("%1 was cut short while it was read.").arg(path));
}

QTEST_GUILESS_MAIN(TestStoredPicture)
#include "tst_storedpicture.moc"
