/*
 * Checks the picture formats used to exchange frames: indexed PNG and BMP out, and indexed or
 * true-colour pictures in. Each result is held against a second source, either chunks read
 * straight from the bytes, Qt's own reader, or BMP files assembled by hand, so an encoder and
 * decoder that share a mistake do not confirm each other. Decoded pictures are then passed to the
 * import plan, which must keep the indices, or refuse when colours differ, need matching or cannot
 * be read. The last test exports a whole set as PNG and decodes it again.
 */
#include "images/BatchExport.h"
#include "images/PictureImport.h"
#include "images/PngExchange.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::patternImage;
using quill::test::readFileOrFail;
using quill::test::writeFileOrFail;

namespace {

// Colour tables that put different strains on a round trip: scattered colours, the fallback of a
// missing palette file, a plain grey ramp, and a table with just two distinct colours.
enum class TableKind { Random, GreyFallback, GreyRamp, Duplicates };

// Builds 256 entries of four bytes each. The fourth byte of an entry stays zero in the tables
// filled here.
QByteArray colourTable(TableKind kind)
{
    QByteArray table(1024, '\0');
    // The fixed seed makes the random table the same on each call, so tests can ask for it again
    // instead of passing it around, and a failure can be repeated.
    QRandomGenerator random(7);
    for (int k = 0; k < 256; ++k) {
        for (int c = 0; c < 3; ++c) {
            char value = 0;
            switch (kind) {
            case TableKind::Random: value = static_cast<char>(random.bounded(256)); break;
            case TableKind::GreyRamp: value = static_cast<char>(k); break;
            case TableKind::Duplicates: value = static_cast<char>(k % 3 == 0 ? 200 : 10); break;
            case TableKind::GreyFallback: break;
            }
            // Entry k starts at byte 4 * k; for k = 2 the loop writes bytes 8, 9 and 10 and leaves
            // byte 11 alone.
            table[4 * k + c] = value;
        }
    }
    // For the fallback, the table filled above is dropped and the one from Palette is returned, so
    // the test sees what the program itself would use.
    return kind == TableKind::GreyFallback ? Palette::fromPaletteFile({}, PaletteKind::Default).colourTable() : table;
}

// Entries are stored as blue, green, red, so the channels are picked in reverse for qRgb. The cast
// to unsigned char keeps values from 128 up from turning negative where char is signed.
QRgb tableColour(const QByteArray& table, int k)
{
    auto at = [&](int c) { return int(static_cast<unsigned char>(table[4 * k + c])); };
    return qRgb(at(2), at(1), at(0));
}

// Joins four bytes with the highest first, the order PNG uses: 00 00 00 0D gives 13. The caller
// has to make sure that four bytes are there from `at` on.
quint32 bigEndian32(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The PNG's chunks by type, read straight from the bytes.
QMultiHash<QByteArray, QByteArray> chunksOf(const QByteArray& png)
{
    QMultiHash<QByteArray, QByteArray> chunks;
    // The first 8 bytes are the PNG signature. A chunk is a 4-byte length, a 4-byte type, the data
    // and a 4-byte checksum, hence 12 bytes plus the data. IHDR with its 13 bytes of data thus
    // ends at 8 + 25 = 33. Checksums are not verified here.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = bigEndian32(png, at);
        chunks.insert(png.mid(at + 4, 4), png.mid(at + 8, length));
        at += 12 + length;
    }
    return chunks;
}

QByteArray encodeWithQt(const QImage& image, const char* format)
{
    // The buffer writes straight into bytes. The result of write() is not looked at, so a failure
    // shows up as a file that is too short, which the test using this helper checks for.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

QImage readWithQt(const QByteArray& bytes)
{
    // QBuffer wants a pointer to a byte array it may change, so it gets a copy. No format is
    // named, which leaves Qt to recognise the picture by its content.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).read();
}

// A colour computed from the position, so that writer and checker agree without sharing an image.
// The masks wrap large values: x = 39 gives 1563, which becomes 27.
QRgb sampleColour(int x, int y)
{
    return qRgb((x * 40 + 3) & 0xFF, (y * 70 + 11) & 0xFF, (x * y * 13 + 5) & 0xFF);
}

// A true-colour BMP built byte by byte: rows bottom-up, padded to 4 bytes.
QByteArray trueColourBmp(int width, int height, int bitsPerPixel)
{
    const int bytesPerPixel = bitsPerPixel / 8;
    // Rounds a row up to a multiple of four bytes. Five pixels of 24 bits take 15 bytes and get a
    // stride of 16; at 32 bits the 20 bytes fit already.
    const int stride = (width * bytesPerPixel + 3) / 4 * 4;
    QByteArray bmp(54 + stride * height, '\0');
    // Writes a number with its lowest byte first, as BMP requires, whatever the byte order of the
    // machine.
    auto put = [&](int at, quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            bmp[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, quint32(bmp.size()), 4);
    // The pixels start at byte 54, after the 14-byte file header and the 40-byte info header.
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, quint32(width), 4);
    // A positive height is what declares the rows as stored bottom-up, in agreement with the row
    // order used in the loop below.
    put(22, quint32(height), 4);
    put(26, 1, 2);
    put(28, quint32(bitsPerPixel), 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb c = sampleColour(x, y);
            // Row 0 of the picture goes last. In a 5x3 picture of 24 bits it starts at 54 + 2 * 16
            // = 86, and the padding after each row stays zero.
            const int at = 54 + (height - 1 - y) * stride + x * bytesPerPixel;
            // With the lowest byte written first, this puts blue, green and red in that order. At
            // 32 bits the fourth byte of a pixel is left at zero.
            put(at, quint32(qBlue(c)) | quint32(qGreen(c)) << 8 | quint32(qRed(c)) << 16, 3);
        }
    }
    return bmp;
}

} // namespace

Q_DECLARE_METATYPE(TableKind)
Q_DECLARE_METATYPE(ColourFit)

class TestPng : public QObject {
    Q_OBJECT

private slots:
    void roundTripKeepsIndicesAndPalette_data();
    void roundTripKeepsIndicesAndPalette();
    void indexedPicturesSayWhetherTheirColoursAreTheGames_data();
    void indexedPicturesSayWhetherTheirColoursAreTheGames();
    void trueColourPicturesNeedMatching_data();
    void trueColourPicturesNeedMatching();
    void writeFrameImageChoosesByName_data();
    void writeFrameImageChoosesByName();
    void unreadablePicturesAreRefused_data();
    void unreadablePicturesAreRefused();
    void setExportAsPng();
};

void TestPng::roundTripKeepsIndicesAndPalette_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<TableKind>("table");
    // The sizes matter as much as the colours: odd widths need padding in many row formats, and a
    // single pixel is the smallest picture there is.
    QTest::newRow("odd width, game-like colours") << 13 << 7 << TableKind::Random;
    QTest::newRow("one pixel") << 1 << 1 << TableKind::Random;
    QTest::newRow("width 255, every index used") << 255 << 3 << TableKind::Random;
    QTest::newRow("grey table of a missing palette file") << 33 << 5 << TableKind::GreyFallback;
    QTest::newRow("grey ramp, which Qt writes as grey-scale") << 17 << 9 << TableKind::GreyRamp;
    QTest::newRow("repeated colours are not merged") << 64 << 4 << TableKind::Duplicates;
}

void TestPng::roundTripKeepsIndicesAndPalette()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(TableKind, table);
    const QByteArray colours = colourTable(table);
    const IndexedImage image = patternImage(width, height, 3);
    const Result<QByteArray> png = encodeIndexedPng(image, colours);
    QVERIFY2(png.ok(), qPrintable(png.error()));

    // The file itself: 8-bit palette image, all 256 entries in table order.
    const QMultiHash<QByteArray, QByteArray> chunks = chunksOf(png.value());
    // IHDR holds width and height in its first eight bytes, then the bit depth and the colour
    // type. Type 3 stands for a palette image in the PNG standard.
    const QByteArray ihdr = chunks.value("IHDR");
    QCOMPARE(ihdr.size(), 13);
    QCOMPARE(bigEndian32(ihdr, 0), quint32(width));
    QCOMPARE(bigEndian32(ihdr, 4), quint32(height));
    QCOMPARE(int(ihdr[8]), 8);
    QCOMPARE(int(ihdr[9]), 3);
    QCOMPARE(chunks.count("PLTE"), 1);
    QByteArray expectedPlte;
    // PLTE stores red, green, blue, so each entry is turned round and its fourth byte dropped. All
    // 256 entries are expected, including unused and repeated ones, because the position of an
    // entry is its index.
    for (int k = 0; k < 256; ++k)
        expectedPlte += QByteArray(1, colours[4 * k + 2]) + colours[4 * k + 1] + colours[4 * k];
    QCOMPARE(chunks.value("PLTE"), expectedPlte);
    // A tRNS chunk would make some palette entries transparent for other programs.
    QVERIFY(!chunks.contains("tRNS"));

    // And as another reader sees it.
    const QImage back = readWithQt(png.value());
    // If the picture had been written as grey-scale, the reader would report another format here
    // and the indices would be lost.
    QCOMPARE(back.format(), QImage::Format_Indexed8);
    QCOMPARE(back.colorCount(), 256);
    for (int k = 0; k < 256; ++k)
        QCOMPARE(back.color(k), tableColour(colours, k));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            QCOMPARE(back.pixelIndex(x, y), int(image.at(x, y)));

    // And back through the import: the frame's own indices, taken without a question.
    const ImportPlan plan = planPictureImport(png.value(), QSize(width, height), Palette::fromColourTable(colours), {});
    QVERIFY2(plan.action == ImportAction::Keep, qPrintable(plan.reason));
    QCOMPARE(plan.fit, ColourFit::Agree);
    // With repeated colours the indices could not be recovered from the colours alone, so equality
    // here shows that they were taken directly from the file.
    QCOMPARE(plan.pixels().pixels, image.pixels);
}

void TestPng::indexedPicturesSayWhetherTheirColoursAreTheGames_data()
{
    QTest::addColumn<bool>("png");
    // The picture uses indices 1, 2 and 3 only. Changing entry 0 must therefore go unnoticed,
    // while changing entry 2 must count as a different palette.
    QTest::addColumn<int>("changedEntry"); // entry of the game's table that differs from the file's; -1 none
    QTest::addColumn<ColourFit>("fit");
    for (bool png : {false, true}) {
        const char* format = png ? "PNG" : "8-bit BMP";
        QTest::addRow("%s with the game's table", format) << png << -1 << ColourFit::Agree;
        QTest::addRow("%s, differing only where unused", format) << png << 0 << ColourFit::Agree;
        QTest::addRow("%s, differing in a used colour", format) << png << 2 << ColourFit::OwnPalette;
    }
}

void TestPng::indexedPicturesSayWhetherTheirColoursAreTheGames()
{
    QFETCH(bool, png);
    QFETCH(int, changedEntry);
    QFETCH(ColourFit, fit);
    const QByteArray own = colourTable(TableKind::Random);
    const IndexedImage image{3, 2, QByteArray("\x01\x02\x03\x03\x02\x01", 6)};
    const QByteArray file = png ? encodeIndexedPng(image, own).value() : encodeBmp(image, own);
    QByteArray game = own;
    // Flipping one bit always alters the value, here the blue byte by 64, so the two tables are
    // certain to differ in that entry.
    if (changedEntry >= 0)
        game[4 * changedEntry] = static_cast<char>(game[4 * changedEntry] ^ 0x40);

    const Result<DecodedPicture> decoded = decodePicture(file);
    QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
    // Whatever the colours, the indices are the file's own ones.
    QVERIFY(decoded->hasIndices());
    QCOMPARE(decoded->indices.pixels, image.pixels);
    const RgbImage colours = decoded->look();
    // The row length of 9 bytes, three pixels of three bytes, has to be given, because QImage
    // otherwise assumes rows padded to 12. The image only refers to the bytes, so the RgbImage
    // must outlive it.
    const QImage look(reinterpret_cast<const uchar*>(colours.rgb.constData()), 3, 2, 9, QImage::Format_RGB888);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            QCOMPARE(look.pixel(x, y), tableColour(own, image.at(x, y)));
    const ImportPlan plan = planImport(decoded.value(), QSize(3, 2), Palette::fromColourTable(game), {});
    QCOMPARE(plan.fit, fit);
    // No colour choice is passed and the size fits, so the colours alone decide between keeping
    // and refusing.
    QCOMPARE(plan.action, fit == ColourFit::Agree ? ImportAction::Keep : ImportAction::Refuse);
}

void TestPng::trueColourPicturesNeedMatching_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("grey");
    QImage rgb(5, 3, QImage::Format_RGB32);
    QImage grey(5, 3, QImage::Format_Grayscale8);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            rgb.setPixel(x, y, sampleColour(x, y));
            // Using the red value for all three channels gives a grey that stays the same when Qt
            // reduces it to one byte. The row is 3, 43, 83, 123, 163.
            grey.setPixel(x, y, qRgb(qRed(sampleColour(x, y)), qRed(sampleColour(x, y)), qRed(sampleColour(x, y))));
        }
    }
    QTest::newRow("RGB PNG") << encodeWithQt(rgb, "png") << false;
    // At this width the 24-bit rows end in one byte of padding and the 32-bit rows in none, so a
    // decoder that ignores the stride fails on one of them.
    QTest::newRow("24-bit BMP") << trueColourBmp(5, 3, 24) << false;
    QTest::newRow("32-bit BMP") << trueColourBmp(5, 3, 32) << false;
    QTest::newRow("grey-scale PNG") << encodeWithQt(grey, "png") << true;
}

void TestPng::trueColourPicturesNeedMatching()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, grey);
    // Qt may have failed to encode the picture when the rows were built. Anything up to 8 bytes is
    // at most a bare PNG signature.
    QVERIFY(file.size() > 8);
    const Result<DecodedPicture> decoded = decodePicture(file);
    QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
    QVERIFY(!decoded->hasIndices());
    QCOMPARE(decoded->size(), QSize(5, 3));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const QRgb c = sampleColour(x, y);
            // The decoded colours are packed without padding, red first: pixel x = 2, y = 1 starts
            // at (5 + 2) * 3 = 21.
            const qsizetype at = (y * 5 + x) * 3;
            const QRgb expected = grey ? qRgb(qRed(c), qRed(c), qRed(c)) : c;
            const QByteArray& rgb = decoded->colours.rgb;
            QCOMPARE(qRgb(static_cast<unsigned char>(rgb[at]), static_cast<unsigned char>(rgb[at + 1]), static_cast<unsigned char>(rgb[at + 2])),
                     expected);
        }
    }
    // The import must not take such a picture without matching it.
    const ImportPlan plan = planImport(decoded.value(), QSize(5, 3), Palette::fromColourTable(colourTable(TableKind::Random)), {});
    // The size agrees with the frame, so the refusal comes from the colours, and the reason has to
    // lead the user towards matching.
    QCOMPARE(plan.action, ImportAction::Refuse);
    QVERIFY(plan.reason.contains(QLatin1String("matched")));
}

void TestPng::writeFrameImageChoosesByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("png");
    // Only the last extension counts, in any letter case. Names without .png at the end get a BMP,
    // even when they have no extension at all.
    QTest::newRow("lower-case .png") << "frame.png" << true;
    QTest::newRow("upper-case .PNG") << "FRAME.PNG" << true;
    QTest::newRow("mixed-case .Png") << "Frame.Png" << true;
    QTest::newRow(".BMP") << "FRAME.BMP" << false;
    QTest::newRow("no extension") << "frame" << false;
    QTest::newRow(".png only inside the name") << "frame.png.bmp" << false;
}

void TestPng::writeFrameImageChoosesByName()
{
    QFETCH(QString, name);
    QFETCH(bool, png);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    writeFileOrFail(path, QByteArray(5000, 'x')); // replaced whole
    const QByteArray table = colourTable(TableKind::Random);
    const IndexedImage image = patternImage(13, 7, 1);
    // The file already holds 5000 bytes, far more than 91 pixels and a colour table need. Old
    // bytes left behind the new picture would make the comparison fail.
    const Status written = writeFrameImage(path, image, table);
    QVERIFY2(written.ok(), qPrintable(written.error()));
    const QByteArray bytes = readFileOrFail(path);
    if (png)
        QCOMPARE(bytes, encodeIndexedPng(image, table).value());
    else
        QCOMPARE(bytes, encodeBmp(image, table));
    // The picture must be the only file in the folder, so a temporary file used while writing may
    // not remain.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void TestPng::unreadablePicturesAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray png = encodeIndexedPng(patternImage(40, 30), colourTable(TableKind::Random)).value();
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("not a picture at all");
    QTest::newRow("PNG signature alone") << png.left(8);
    // Signature and IHDR take 33 bytes and a chunk's length and type 8 more, so of the 768 palette
    // bytes at most 19 are left.
    QTest::newRow("PNG cut inside its palette") << png.left(60);
    // The end chunk takes the last 12 bytes and the checksum before it 4, so cutting 30 removes 14
    // bytes of the data that precedes them.
    QTest::newRow("PNG cut inside its pixels") << png.left(png.size() - 30);
    QTest::newRow("PNG without its end chunk") << png.left(png.size() - 12);
    QByteArray flipped = png;
    // Ten bytes from the start of the type name is the seventh byte of the chunk's data. The
    // stored checksum is left as it was and no longer fits.
    flipped[flipped.indexOf("IDAT") + 10] ^= 0x01;
    QTest::newRow("PNG pixels failing their checksum") << flipped;
    QTest::newRow("BMP header alone") << trueColourBmp(4, 4, 24).left(30);
    // The full file has 54 + 40 * 120 = 4854 bytes. Cut at 200, its header is whole but only one
    // row and 26 bytes of the next remain.
    QTest::newRow("true-colour BMP cut short") << trueColourBmp(40, 40, 24).left(200);
}

void TestPng::unreadablePicturesAreRefused()
{
    QFETCH(QByteArray, file);
    const Result<DecodedPicture> decoded = decodePicture(file);
    QVERIFY(!decoded.ok());
    QVERIFY(!decoded.error().isEmpty());
    // Even an explicit wish to keep the indices, with no game palette to compare against, must not
    // get a damaged file through. The plan passes on the decoder's own reason.
    const ImportPlan plan = planPictureImport(file, QSize(40, 30), std::nullopt, {ColourChoice::KeepIndices});
    QCOMPARE(plan.refusal, Refusal::Damaged);
    QCOMPARE(plan.reason, decoded.error());
}

void TestPng::setExportAsPng()
{
    QTemporaryDir dir;
    // The first and third frames share a name, so the second of them has to get a file name of its
    // own. The sizes differ, which would expose pictures that were swapped.
    const QList<PixFrame> frames{test::patternFrame("ROAD.PIX", 64, 32, 0), test::patternFrame("Odd.Pix", 13, 7, 1),
                                 test::patternFrame("ROAD.PIX", 2, 2, 2)};
    const QByteArray table = colourTable(TableKind::Random);
    const Result<SetExportReport> report = exportAllFramesAs(encodePix(frames), table, dir.path(), PictureFormat::Png);
    QVERIFY2(report.ok(), qPrintable(report.error()));
    const QStringList names{"ROAD.png", "Odd.png", "ROAD (2).png"};
    // The report lists the files in frame order, and the loop below relies on that to pair names
    // with frames. The folder listing is sorted by name instead, where the space in "ROAD (2).png"
    // comes before the dot in "ROAD.png".
    QCOMPARE(report->written, names);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"Odd.png", "ROAD (2).png", "ROAD.png"}));
    for (int k = 0; k < frames.size(); ++k) {
        const Result<DecodedPicture> back = decodePicture(readFileOrFail(dir.filePath(names[k])));
        QVERIFY(back.ok());
        QCOMPARE(back->indices.pixels, frames[k].image.pixels);
        // The pixels alone would not show a wrong shape, since 64x32 and 32x64 have equally many;
        // the width settles it.
        QCOMPARE(back->indices.width, frames[k].image.width);
    }
}

QTEST_GUILESS_MAIN(TestPng)
#include "tst_png.moc"
