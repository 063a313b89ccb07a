/*
 * Checks that palettes written for paint programs hold the right colours in the right format. Both
 * tests encode one sample game palette. One looks at the swatch picture pixel by pixel; the other
 * offers each encoded file to all four readers, and exactly the intended one may accept it and
 * must give back an equal palette.
 */
#include "core/game/SampleGame.h"
#include "core/pix/PaletteFiles.h"
#include "images/PaletteExport.h"
#include "images/PngExchange.h"

#include <QImage>
#include <QTest>

using namespace quill;

namespace {

Palette gamePalette()
{
    return Palette::fromPaletteFile(samplePaletteFile(false), PaletteKind::Default);
}

} // namespace

class TestPaletteExport : public QObject {
    Q_OBJECT

private slots:
    void swatchHoldsEachColourOnceInIndexOrder();
    void eachFormatWritesWhatItsReaderTakes_data();
    void eachFormatWritesWhatItsReaderTakes();
};

void TestPaletteExport::swatchHoldsEachColourOnceInIndexOrder()
{
    const Palette palette = gamePalette();
    const Result<QByteArray> png = encodeSwatchPng(palette);
    QVERIFY2(png.ok(), qPrintable(png.error()));
    const QImage image = QImage::fromData(png.value(), "png");
    QCOMPARE(image.size(), QSize(16, 16));
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    const QList<QRgb> table = image.colorTable();
    QCOMPARE(table.size(), 256);
    for (int k = 0; k < 256; ++k) {
        QCOMPARE(table[k], palette.argb(k));
        // Sixteen colours to a row: index 37 sits at column 5 of row 2.
        QCOMPARE(image.pixelIndex(k % 16, k / 16), k);
    }
}

void TestPaletteExport::eachFormatWritesWhatItsReaderTakes_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("GIMP") << int(PaletteFormat::Gimp);
    QTest::newRow("Adobe") << int(PaletteFormat::Adobe);
    QTest::newRow("JASC") << int(PaletteFormat::Jasc);
    QTest::newRow("swatch PNG") << int(PaletteFormat::SwatchPng);
}

// The bytes under one format's name must be that format, whichever reader
// would take them: a mix-up writes a file the paint program refuses.
void TestPaletteExport::eachFormatWritesWhatItsReaderTakes()
{
    QFETCH(int, format);
    const Palette palette = gamePalette();
    const Result<QByteArray> file = encodePaletteFile(palette, PaletteFormat(format), QStringLiteral("drrender"));
    QVERIFY2(file.ok(), qPrintable(file.error()));

    // Collects every reader that takes the file instead of stopping at the first, so a file valid
    // in two formats is noticed.
    QList<PaletteFormat> accepted;
    Palette read;
    if (const auto gimp = readGimpPalette(file.value()); gimp.ok()) {
        accepted << PaletteFormat::Gimp;
        read = toPalette(gimp.value());
    }
    if (const auto act = readAdobeColourTable(file.value()); act.ok()) {
        accepted << PaletteFormat::Adobe;
        read = toPalette(act.value());
    }
    if (const auto jasc = readJascPalette(file.value()); jasc.ok()) {
        accepted << PaletteFormat::Jasc;
        read = toPalette(jasc.value());
    }
    // Checked first, so the decoder never prints its complaints about text files.
    if (const QImage png = checkPngChunks(file.value()).ok() ? QImage::fromData(file.value(), "png") : QImage(); !png.isNull()) {
        accepted << PaletteFormat::SwatchPng;
        const QList<QRgb> table = png.colorTable();
        // Palette::fromColourTable takes four bytes an entry in the order blue, green, red, zero;
        // entry 2 fills bytes 8 to 11.
        QByteArray bgr0(1024, '\0');
        // A table shorter than 256 leaves the remaining entries black, and a longer one can't
        // write past the buffer.
        for (int k = 0; k < table.size() && k < 256; ++k) {
            bgr0[4 * k] = char(qBlue(table[k]));
            bgr0[4 * k + 1] = char(qGreen(table[k]));
            bgr0[4 * k + 2] = char(qRed(table[k]));
        }
        read = Palette::fromColourTable(bgr0);
    }
    // Comparing the whole list fails for no reader, for the wrong one and for an additional one.
    QCOMPARE(accepted, QList<PaletteFormat>{PaletteFormat(format)});
    QCOMPARE(read, palette);
}

QTEST_MAIN(TestPaletteExport)
#include "tst_paletteexport.moc"
