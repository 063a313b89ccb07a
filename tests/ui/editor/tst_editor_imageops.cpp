/*
 * Checks that drawView() turns an indexed image into a picture in which each pixel becomes a
 * factor x factor block of its entry's colour, and that it resizes the target it is given.
 */
#include "ui/editor/ImageOps.h"
#include "support/Fixtures.h"

#include <QTest>

using namespace quill;

namespace {

// Red equals k, so no two entries share a colour and a wrong index shows. Entry 100 is (100, 155,
// 188), as 700 & 0xFF = 188.
QList<QRgb> spreadColours()
{
    QList<QRgb> colours;
    for (int k = 0; k < 256; ++k)
        colours.append(qRgb(k, 255 - k, (k * 7) & 0xFF));
    return colours;
}

} // namespace

class TestEditorImageOps : public QObject {
    Q_OBJECT

private slots:
    void viewReplicatesEachPixelInItsColour_data()
    {
        QTest::addColumn<int>("factor");
        QTest::newRow("1:1") << 1;
        QTest::newRow("x2") << 2;
        QTest::newRow("x5") << 5;
    }
    void viewReplicatesEachPixelInItsColour()
    {
        QFETCH(int, factor);
        const IndexedImage image = test::patternImage(7, 3); // neighbours differ, so a misplaced copy shows
        const QList<QRgb> colours = spreadColours();
        QImage target(3, 3, kEditorFormat); // of another size: the view makes it fit
        drawView(image, colours, factor, target);
        QCOMPARE(target.size(), QSize(7 * factor, 3 * factor));
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x)
                QCOMPARE(target.pixel(x, y), colours[image.at(x / factor, y / factor)]);
    }
};

QTEST_MAIN(TestEditorImageOps)
#include "tst_editor_imageops.moc"
