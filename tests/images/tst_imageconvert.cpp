/*
 * Checks that pictureOver makes a QImage that reads pixel bytes where they lie and keeps their
 * owner alive as long as the picture or a copy of it exists. The tests compare addresses to show
 * that nothing was copied, and watch the owner through a weak_ptr. The last one passes sizes that
 * the bytes cannot serve and expects a null picture that holds on to nothing.
 */
#include "images/ImageConvert.h"

#include <QTest>

#include <memory>

using namespace quill;

namespace {

QList<QRgb> rampColours()
{
    QList<QRgb> colours(256);
    for (int k = 0; k < 256; ++k)
        colours[k] = qRgb(k, 255 - k, (k * 3) & 0xFF);
    return colours;
}

} // namespace

class TestImageConvert : public QObject {
    Q_OBJECT

private slots:
    void pictureOverReadsTheBytesInPlace();
    void ownerLivesWhileAnyCopyDoes();
    void pictureOverRefusesTooFewBytes_data();
    void pictureOverRefusesTooFewBytes();
};

// 13-byte rows starting at an odd address, as a frame lies in a PIX file.
void TestImageConvert::pictureOverReadsTheBytesInPlace()
{
    auto bytes = std::make_shared<QByteArray>(1 + 13 * 5, '\0');
    // As 11 is odd, the 66 bytes all differ, so a row or column read one place off would show.
    for (qsizetype i = 0; i < bytes->size(); ++i)
        (*bytes)[i] = static_cast<char>(i * 11 + 3);
    const QByteArrayView pixels = QByteArrayView(*bytes).sliced(1);
    const QImage picture = pictureOver(pixels, 13, 5, rampColours(), bytes);

    QCOMPARE(picture.size(), QSize(13, 5));
    QCOMPARE(picture.format(), QImage::Format_Indexed8);
    QCOMPARE(picture.colorTable(), rampColours());
    QCOMPARE(reinterpret_cast<const char*>(picture.constBits()), pixels.data());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x)
            QCOMPARE(picture.pixelIndex(x, y), int(static_cast<uchar>(pixels[y * 13 + x])));

    QImage changed = picture;
    // Writing detaches the copy. The pixel lies at byte 31, whose value 31 x 11 + 3 = 344 is
    // stored as 88, so a 0 there can only come from this call.
    changed.setPixel(4, 2, 0);
    QCOMPARE(changed.pixelIndex(4, 2), 0);
    QCOMPARE(picture.pixelIndex(4, 2), int(static_cast<uchar>(pixels[2 * 13 + 4])));
    QCOMPARE(reinterpret_cast<const char*>(picture.constBits()), pixels.data());
}

void TestImageConvert::ownerLivesWhileAnyCopyDoes()
{
    auto bytes = std::make_shared<const QByteArray>(4 * 3, '\x07');
    const std::weak_ptr<const QByteArray> watch = bytes;
    auto picture = std::make_unique<QImage>(pictureOver(*bytes, 4, 3, rampColours(), bytes));
    QImage copy = *picture;
    bytes.reset();
    picture.reset();
    QVERIFY(!watch.expired());
    QCOMPARE(copy.pixelIndex(3, 2), 7);
    // Gives up the last picture, and with it the last reference to the bytes.
    copy = QImage();
    QVERIFY(watch.expired());

    // An IndexedImage's own bytes are shared by the picture, not copied.
    IndexedImage image{3, 2, QByteArray(6, '\x02')};
    const QImage shared = pictureOver(image, rampColours());
    QCOMPARE(reinterpret_cast<const char*>(shared.constBits()), image.pixels.constData());
    // Drops this reference to the shared bytes; the picture must hold its own.
    image = {};
    QCOMPARE(shared.pixelIndex(2, 1), 2);
}

void TestImageConvert::pictureOverRefusesTooFewBytes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bytes");
    QTest::newRow("one byte short") << 7 << 3 << 20;
    QTest::newRow("no rows") << 6 << 0 << 12;
    QTest::newRow("no columns") << 0 << 4 << 12;
    // The product -8 is below 12, so comparing it with the byte count alone would let this row
    // through.
    QTest::newRow("negative width") << -2 << 4 << 12;
}

void TestImageConvert::pictureOverRefusesTooFewBytes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bytes);
    auto owner = std::make_shared<const QByteArray>(bytes, '\x01');
    const std::weak_ptr<const QByteArray> watch = owner;
    const QByteArrayView view = *owner;
    // `view` is taken beforehand because the order in which arguments are evaluated is not fixed.
    // Moving `owner` leaves the test without a reference of its own.
    QVERIFY(pictureOver(view, width, height, rampColours(), std::move(owner)).isNull());
    QVERIFY(watch.expired()); // nothing is kept for a picture that is not made
}

QTEST_MAIN(TestImageConvert)
#include "tst_imageconvert.moc"
