#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "support/Fixtures.h"

#include <QImage>
#include <QTest>

using namespace quill;

namespace {

quint32 littleEndian(const QByteArray& bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value * 256 + static_cast<unsigned char>(bytes[at + i]);
    return value;
}

QByteArray colourfulTable()
{
    QByteArray table(kColourTableSize, '\0');
    for (int k = 0; k < 256; ++k) {
        table[4 * k] = static_cast<char>(k);
        table[4 * k + 1] = static_cast<char>(255 - k);
        table[4 * k + 2] = static_cast<char>(k ^ 0x5a);
    }
    return table;
}

} // namespace

class TestBmpWriter : public QObject {
    Q_OBJECT

private slots:
    void headerFields();
    void rowsArePaddedAndOtherReadersAgree_data();
    void rowsArePaddedAndOtherReadersAgree();
};

void TestBmpWriter::headerFields()
{
    const QByteArray table = colourfulTable();
    const QByteArray bmp = encodeBmp(test::patternImage(320, 200), table);
    QCOMPARE(bmp.size(), 65078);
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    QCOMPARE(littleEndian(bmp, 2, 4), 65078u);
    QCOMPARE(littleEndian(bmp, 6, 4), 0u);
    QCOMPARE(littleEndian(bmp, 10, 4), 1078u);
    QCOMPARE(littleEndian(bmp, 14, 4), 40u);
    QCOMPARE(bmp.mid(18, 4), QByteArray("\x40\x01\0\0", 4));
    QCOMPARE(bmp.mid(22, 4), QByteArray("\xc8\0\0\0", 4));
    QCOMPARE(littleEndian(bmp, 26, 2), 1u);
    QCOMPARE(littleEndian(bmp, 28, 2), 8u);
    QCOMPARE(bmp.mid(30, 24), QByteArray(24, '\0'));
    QCOMPARE(bmp.mid(54, 1024), table);
    // Bottom row first.
    QCOMPARE(bmp.mid(1078, 320), test::patternImage(320, 200).row(199).toByteArray());
}

void TestBmpWriter::rowsArePaddedAndOtherReadersAgree_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("width 13 pads 3 bytes") << 13 << 5;
    QTest::newRow("width 1 pads 3 bytes") << 1 << 4;
    QTest::newRow("width 64 needs no padding") << 64 << 3;
    QTest::newRow("width 37, one row") << 37 << 1;
}

// Qt's own BMP reader is the independent judge: it must see the same indices
// at the same places.
void TestBmpWriter::rowsArePaddedAndOtherReadersAgree()
{
    QFETCH(int, width);
    QFETCH(int, height);
    const IndexedImage image = test::patternImage(width, height);
    const QByteArray bmp = encodeBmp(image, colourfulTable());
    const qint64 stride = (width + 3) / 4 * 4;
    QCOMPARE(bmp.size(), 1078 + stride * height);
    QCOMPARE(littleEndian(bmp, 2, 4), quint32(1078 + stride * height));
    QCOMPARE(littleEndian(bmp, 18, 4), quint32(width));
    QCOMPARE(littleEndian(bmp, 34, 4), 0u);
    for (int r = 0; r < height; ++r)
        QCOMPARE(bmp.mid(1078 + r * stride + width, stride - width), QByteArray(stride - width, '\0'));

    QImage decoded;
    QVERIFY(decoded.loadFromData(bmp, "BMP"));
    QCOMPARE(decoded.format(), QImage::Format_Indexed8);
    QCOMPARE(decoded.size(), QSize(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            QCOMPARE(decoded.pixelIndex(x, y), int(image.at(x, y)));
    QCOMPARE(decoded.color(3), qRgb(3 ^ 0x5a, 252, 3));
}

QTEST_MAIN(TestBmpWriter)
#include "tst_bmpwriter.moc"
