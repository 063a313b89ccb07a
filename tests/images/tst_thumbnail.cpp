/*
 * Checks thumbnails of PIX files from the palette chosen for a path to the size, the colours, the
 * PNG written and the refusals. initTestCase fills two temporary folders, one with a sample game
 * and one with loose files that have no game above them. The same picture lies in both, so a
 * difference in its colours comes from where the file is and not from its bytes. The size and
 * refusal tests take their cases from the _data functions, which run once the folders are filled.
 */
#include "core/game/SampleGame.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PixWriter.h"
#include "images/Thumbnail.h"
#include "images/ViewColours.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::patternFrame;
using quill::test::readFileOrFail;
using quill::test::writeFileOrFail;

class TestThumbnail : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void gameFilesTakeTheGamesDefaultPalette();
    void fitsTheSizeKeepingTheAspect_data();
    void fitsTheSizeKeepingTheAspect();
    void smallFramesStayPixelForPixel();
    void writesAPngFile();
    void refusesWhatItCannotShow_data();
    void refusesWhatItCannotShow();

private:
    QString game(const QString& relative) const { return QDir(m_game.path()).filePath(relative); }
    QString outside(const QString& relative) const { return QDir(m_outside.path()).filePath(relative); }

    // Shared by all the tests and deleted with their contents when the test object goes, so a file
    // one test writes is still there for the next.
    QTemporaryDir m_game;
    QTemporaryDir m_outside;
};

void TestThumbnail::initTestCase()
{
    QVERIFY(m_game.isValid() && m_outside.isValid());
    QVERIFY(writeSampleGame(m_game.path()).ok());
    // QFile::copy makes no folders, so the deeper one has to exist first. The copies also need the
    // sample game written before them.
    QVERIFY(QDir(m_game.path()).mkpath(QStringLiteral("data/pixelmap/cars/eagle")));
    QVERIFY(QFile::copy(game(QStringLiteral("data/pixelmap/TEXTURES.PIX")), game(QStringLiteral("data/pixelmap/cars/eagle/T.PIX"))));
    QVERIFY(QFile::copy(game(QStringLiteral("data/pixelmap/TEXTURES.PIX")), outside(QStringLiteral("TEXTURES.PIX"))));
    // Pictures so thin that their short side would scale to less than one pixel.
    writeFileOrFail(outside(QStringLiteral("STRIP.PIX")), encodePix({patternFrame("STRIP.PIX", 320, 1)}));
    writeFileOrFail(outside(QStringLiteral("TALL.PIX")), encodePix({patternFrame("TALL.PIX", 3, 1000)}));
}

// The palette of the game above the file, however deep; grey where none is.
void TestThumbnail::gameFilesTakeTheGamesDefaultPalette()
{
    const Palette palette = Palette::fromPaletteFile(samplePaletteFile(false), PaletteKind::Default);
    QCOMPARE(viewingPaletteFor(game(QStringLiteral("data/pixelmap/TEXTURES.PIX"))), palette);
    QCOMPARE(viewingPaletteFor(game(QStringLiteral("data/pixelmap/cars/eagle/T.PIX"))), palette);
    const Palette grey = viewingPaletteFor(outside(QStringLiteral("TEXTURES.PIX")));
    // With no game above the file, an index is its own grey level: index 200 gives (200, 200,
    // 200).
    for (int k = 0; k < 256; ++k)
        QCOMPARE(grey.colour(k), (Rgb{quint8(k), quint8(k), quint8(k)}));
}

void TestThumbnail::fitsTheSizeKeepingTheAspect_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("size");
    QTest::addColumn<QSize>("expected");

    // The longer side takes the size and the other follows in proportion: 200 * 128 / 320 = 80.
    QTest::newRow("320 x 200 into 128") << game(QStringLiteral("data/pixelmap/SHOWCASE.PIX")) << 128 << QSize(128, 80);
    QTest::newRow("320 x 200 into 256") << game(QStringLiteral("data/pixelmap/SHOWCASE.PIX")) << 256 << QSize(256, 160);
    QTest::newRow("64 x 64 into 32") << game(QStringLiteral("data/pixelmap/TEXTURES.PIX")) << 32 << QSize(32, 32);
    // In proportion the height would be 128 / 320 = 0.4, and the width of the column below 3 * 100
    // / 1000 = 0.3. Neither side may drop to 0, which would leave an empty image.
    QTest::newRow("320 x 1 stays a line") << outside(QStringLiteral("STRIP.PIX")) << 128 << QSize(128, 1);
    QTest::newRow("3 x 1000 stays a column") << outside(QStringLiteral("TALL.PIX")) << 100 << QSize(1, 100);
}

void TestThumbnail::fitsTheSizeKeepingTheAspect()
{
    QFETCH(QString, file);
    QFETCH(int, size);
    QFETCH(QSize, expected);
    const Result<QImage> thumbnail = renderThumbnail(file, size);
    QVERIFY2(thumbnail.ok(), qPrintable(thumbnail.error()));
    QCOMPARE(thumbnail->size(), expected);
}

// The first frame, 64 x 64 CHECKER, fits 128: shown at 1:1 in the game's
// colours (the palette's own, not a blend of them) or, outside a game, grey.
void TestThumbnail::smallFramesStayPixelForPixel()
{
    const QString path = game(QStringLiteral("data/pixelmap/TEXTURES.PIX"));
    const QByteArray pix = readFileOrFail(path);
    // The expected pixels are the frame's own palette indices, read without renderThumbnail, so
    // each thumbnail pixel can be checked against the index it came from.
    const Result<FrameLocation> first = firstFrame(pix);
    QVERIFY(first.ok());
    const IndexedImage frame = readFramePixels(pix, first.value());
    const Palette palette = viewingPaletteFor(path);

    const Result<QImage> inGame = renderThumbnail(path, 128);
    const Result<QImage> elsewhere = renderThumbnail(outside(QStringLiteral("TEXTURES.PIX")), 128);
    QVERIFY2(inGame.ok() && elsewhere.ok(), qPrintable(inGame.error() + elsewhere.error()));
    QCOMPARE(inGame->size(), QSize(frame.width, frame.height));
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            QCOMPARE(inGame->pixel(x, y), palette.argb(frame.at(x, y)));
            // qRgb sets alpha to 255, so this asks for opaque pixels as well as grey ones.
            QCOMPARE(elsewhere->pixel(x, y), qRgb(frame.at(x, y), frame.at(x, y), frame.at(x, y)));
        }
    }
}

void TestThumbnail::writesAPngFile()
{
    const QString out = outside(QStringLiteral("thumb.png"));
    // The target exists before the call, so writeThumbnail has to replace a file, not just create
    // one.
    writeFileOrFail(out, "an older thumbnail, longer than the new one will be, so that a partial overwrite shows");
    const Status written = writeThumbnail(game(QStringLiteral("data/pixelmap/SHOWCASE.PIX")), out, 128);
    QVERIFY2(written.ok(), qPrintable(written.error()));
    const QByteArray png = readFileOrFail(out);
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage image = QImage::fromData(png, "png");
    QCOMPARE(image.size(), QSize(128, 80));
    // SHOWCASE's swatch grid shows all 256 colours: a scaled-down thumbnail keeps many of them.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    // The limit of 100 leaves room for colours lost on the way from 320 x 200 to 128 x 80, while a
    // blank or nearly plain picture still fails.
    QVERIFY2(colours.size() > 100, qPrintable(QString::number(colours.size())));
}

void TestThumbnail::refusesWhatItCannotShow_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("because");

    // The last column is a piece of the expected message: the lowest size allowed, or the name of
    // the file that was refused.
    QTest::newRow("size 0") << game(QStringLiteral("data/pixelmap/TEXTURES.PIX")) << 0 << "from 1";
    QTest::newRow("no such file") << outside(QStringLiteral("MISSING.PIX")) << 128 << "MISSING.PIX";
    QTest::newRow("a palette file") << game(QStringLiteral("data/reg/palettes/drrender.pal")) << 128 << "drrender.pal";
}

void TestThumbnail::refusesWhatItCannotShow()
{
    QFETCH(QString, file);
    QFETCH(int, size);
    QFETCH(QString, because);
    const Result<QImage> thumbnail = renderThumbnail(file, size);
    QVERIFY(!thumbnail.ok());
    QVERIFY2(thumbnail.error().contains(because), qPrintable(thumbnail.error()));
}

// The Q_OBJECT class is defined in a .cpp, so the moc output is included below, where the class is
// already complete.
QTEST_MAIN(TestThumbnail)
#include "tst_thumbnail.moc"
