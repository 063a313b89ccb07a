// The public BMP suite (good and bad files): every file is read or refused
// in words, and the palette files read as Qt's own reader reads them.
#include "core/exchange/BmpImport.h"
#include "core/exchange/PictureColours.h"
#include "support/Fixtures.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTest>

using namespace quill;

namespace {

// The picture as an independent reader sees it: Qt's own BMP reader.
IndexedImage readWithQt(const QString& path)
{
    // Each index becomes one byte, rows top to bottom with no padding, so (x, y) lies at y * width
    // + x. A file Qt cannot read gives a null image of 0 x 0 and so an empty result, not an error:
    // the caller has to check the format first, because pixelIndex has a meaning only for pictures
    // with a colour table.
    const QImage qt(path);
    IndexedImage image{qt.width(), qt.height(), QByteArray(qsizetype(qt.width()) * qt.height(), '\0')};
    for (int y = 0; y < qt.height(); ++y)
        for (int x = 0; x < qt.width(); ++x)
            image.pixels[qsizetype(y) * qt.width() + x] = static_cast<char>(qt.pixelIndex(x, y));
    return image;
}

// Takes the first `width` bytes of each of the first `height` rows: 3 x 2 out of a picture 5 wide
// keeps bytes 0 to 2 and 5 to 7. The part must not be larger than the picture.
IndexedImage topLeft(const IndexedImage& image, int width, int height)
{
    IndexedImage part{width, height, {}};
    for (int y = 0; y < height; ++y)
        part.pixels.append(image.row(y).first(width).toByteArray());
    return part;
}

QString suiteFolder()
{
    // An unset variable and an empty one both give an empty string. The folder itself is not
    // looked for here; each test does that and skips when it is missing.
    const QString root = qEnvironmentVariable("QUILLMARK_TESTDATA");
    return root.isEmpty() ? QString() : QDir(root).filePath(QStringLiteral("bmpsuite"));
}

} // namespace

class TestBmpSuite : public QObject {
    Q_OBJECT

private slots:
    void suiteFilesDecodeOrAreRefused();
    void suitePaletteFilesMatchQt_data();
    void suitePaletteFilesMatchQt();
};

void TestBmpSuite::suiteFilesDecodeOrAreRefused()
{
    const QString suite = suiteFolder();
    if (suite.isEmpty() || !QDir(suite).exists())
        QSKIP("The BMP suite is not there: set QUILLMARK_TESTDATA to the folder holding bmpsuite.");
    // A missing folder lists as empty and would let the loop pass without testing anything, so the
    // files are counted over both folders and checked at the end.
    int files = 0;
    for (const QString& folder : {QStringLiteral("g"), QStringLiteral("b")}) {
        const QDir dir(QDir(suite).filePath(folder));
        for (const QString& name : dir.entryList({QStringLiteral("*.bmp")}, QDir::Files)) {
            ++files;
            const QByteArray bmp = test::readFileOrFail(dir.filePath(name));
            const Result<IndexedImage> decoded = decodeIndexedBmp(bmp);
            const QString label = folder + QLatin1Char('/') + name;
            if (decoded.ok()) {
                QVERIFY2(!decoded->isNull(), qPrintable(label));
                // One byte per pixel and no row padding; the product is taken in qsizetype so that
                // a large size cannot overflow int.
                QCOMPARE(decoded->pixels.size(), qsizetype(decoded->width) * decoded->height);
            } else {
                QVERIFY2(!decoded.error().isEmpty(), qPrintable(label));
            }
            // Every good file of palette indices is read; every good file of colours is refused for its depth.
            if (folder == QLatin1String("g") && name.startsWith(QLatin1String("pal")))
                QVERIFY2(decoded.ok(), qPrintable(label + QLatin1String(": ") + decoded.error()));
            else if (folder == QLatin1String("g"))
                QVERIFY2(decoded.error().contains(QLatin1String("bits per pixel")), qPrintable(label + QLatin1String(": ") + decoded.error()));
            // Most files in "b" may go either way, but these two have to be refused. The BMP
            // format does not allow run-length coding in a top-down picture.
            if (name == QLatin1String("rletopdown.bmp") || name == QLatin1String("badrle.bmp"))
                QVERIFY2(!decoded.ok(), qPrintable(label));
        }
    }
    QVERIFY2(files > 0, "the suite folder holds no BMP files");
}

void TestBmpSuite::suitePaletteFilesMatchQt_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("samePicture"); // the picture of pal8.bmp, perhaps cut to a smaller size
    QTest::addColumn<bool>("byColour");    // Qt swaps the indices of some 1-bit files, so only the colours can agree
    for (const char* name : {"pal8.bmp", "pal8-0.bmp", "pal8os2.bmp", "pal8rle.bmp", "pal8topdown.bmp", "pal8v4.bmp", "pal8v5.bmp",
                             "pal8w124.bmp", "pal8w125.bmp", "pal8w126.bmp"})
        QTest::newRow(name) << QString::fromLatin1(name) << true << false;
    QTest::newRow("pal8nonsquare.bmp") << QStringLiteral("pal8nonsquare.bmp") << false << false;
    for (const char* name : {"pal1.bmp", "pal1bg.bmp", "pal1wb.bmp", "pal4.bmp", "pal4rle.bmp"})
        QTest::newRow(name) << QString::fromLatin1(name) << false << true;
}

void TestBmpSuite::suitePaletteFilesMatchQt()
{
    QFETCH(QString, file);
    QFETCH(bool, samePicture);
    QFETCH(bool, byColour);
    const QDir good(QDir(suiteFolder()).filePath(QStringLiteral("g")));
    // An empty folder name has to be ruled out by itself: QDir would take it as the current
    // directory and might find a "g" there.
    if (suiteFolder().isEmpty() || !good.exists(file))
        QSKIP(qPrintable(QStringLiteral("%1 is not in the BMP suite folder (QUILLMARK_TESTDATA).").arg(file)));
    const QString path = good.filePath(file);
    const QByteArray bmp = test::readFileOrFail(path);
    const Result<IndexedImage> decoded = decodeIndexedBmp(bmp);
    QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
    // Equal sizes are settled first, since both comparisons below use the decoded size to reach
    // into the reference.
    QCOMPARE(QSize(decoded->width, decoded->height), QImage(path).size());
    if (byColour) {
        const QImage reference(path);
        const QByteArray table = bmpColourTable(bmp);
        for (int y = 0; y < decoded->height; ++y) {
            for (int x = 0; x < decoded->width; ++x) {
                const int k = decoded->at(x, y);
                // The entry of index k takes bytes 4k to 4k + 2 here, so index 1 needs a table of
                // at least 7 bytes.
                QVERIFY(4 * k + 3 <= table.size());
                // Entries are stored blue, green, red, hence the order 2, 1, 0 below. Without the
                // unsigned cast a value such as 200 could come out negative.
                auto at = [&](int c) { return int(static_cast<unsigned char>(table[4 * k + c])); };
                QCOMPARE(QColor(reference.pixel(x, y)), QColor(at(2), at(1), at(0)));
            }
        }
        return;
    }
    const QString referencePath = good.filePath(samePicture ? QStringLiteral("pal8.bmp") : file);
    // Raw indices can be compared only if Qt kept them as 8-bit indices; this also stops the test
    // when Qt could not read the reference.
    QCOMPARE(QImage(referencePath).format(), QImage::Format_Indexed8);
    const IndexedImage reference = readWithQt(referencePath);
    QCOMPARE(decoded->pixels, topLeft(reference, decoded->width, decoded->height).pixels);
}

QTEST_MAIN(TestBmpSuite)
#include "tst_bmpsuite.moc"
