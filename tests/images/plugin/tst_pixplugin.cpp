/*
 * Runs a PIX image plugin through Qt's own QImageReader and checks what comes out against the
 * program's core reader. Setup narrows Qt's plugin path to the build's folder, writes a sample
 * game into one temporary folder and copies three of its PIX files to another, so that the same
 * file can be read inside a game and away from one. Later tests add renamed, altered and damaged
 * copies to that second folder. Expected sizes and pixels come from indexFrames and
 * readFramePixels, and expected colours from the game's palette or a grey ramp.
 */
#include "core/game/SampleGame.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace quill;
using quill::test::patternFrame;
using quill::test::readFileOrFail;
using quill::test::writeFileOrFail;

namespace {

// The palette as the 256-entry list that QImage::colorTable returns, so that one comparison covers
// all entries, those no pixel uses included.
QList<QRgb> coloursOf(const Palette& palette)
{
    QList<QRgb> colours;
    for (int k = 0; k < 256; ++k)
        colours << palette.argb(k);
    return colours;
}

QList<QRgb> greyRampColours()
{
    QList<QRgb> colours;
    for (int k = 0; k < 256; ++k)
        colours << qRgb(k, k, k);
    return colours;
}

QByteArray indicesOf(const QImage& image)
{
    QByteArray indices;
    for (int y = 0; y < image.height(); ++y)
        indices.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width());
    return indices;
}

} // namespace

// Qt programs reach PIX files only through the plugin, so everything here goes
// through QImageReader with the build's plugin folder as the only plugin path.
class TestPixPlugin : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pluginIsTheOneFound();
    void readsEveryFrameOfTheSampleGame_data();
    void readsEveryFrameOfTheSampleGame();
    void recognisesPixFilesByContent();
    void damagedFileGivesTheFramesBeforeTheDamage();
    void readsFromMemoryInGrey();

private:
    QString game(const QString& relative) const { return QDir(m_game.path()).filePath(relative); }
    QString outside(const QString& relative) const { return QDir(m_outside.path()).filePath(relative); }

    QTemporaryDir m_game;
    QTemporaryDir m_outside;
};

void TestPixPlugin::initTestCase()
{
    // Replaces the whole path list, and must come before the first QImageReader, which looks for
    // plugins there. By now QTEST_MAIN has built the application, so its platform plugin was found
    // on the usual paths.
    QCoreApplication::setLibraryPaths({QStringLiteral(QUILLMARK_PLUGIN_ROOT)});
    QVERIFY(m_game.isValid() && m_outside.isValid());
    QVERIFY(writeSampleGame(m_game.path()).ok());
    for (const char* name : {"TEXTURES.PIX", "SHOWCASE.PIX", "ICONS.PIX"})
        QVERIFY(QFile::copy(game(QStringLiteral("data/pixelmap/") + QLatin1String(name)), outside(QLatin1String(name))));
}

void TestPixPlugin::pluginIsTheOneFound()
{
    QCOMPARE(QCoreApplication::libraryPaths(), QStringList{QStringLiteral(QUILLMARK_PLUGIN_ROOT)});
    // Qt has no PIX reader of its own, so the format and MIME type can be listed here only if the
    // plugin loaded.
    QVERIFY(QImageReader::supportedImageFormats().contains("pix"));
    QVERIFY(QImageReader::supportedMimeTypes().contains("image/x-carmageddon-pix"));
}

void TestPixPlugin::readsEveryFrameOfTheSampleGame_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inGame");

    // Three files in two places make six rows. The bytes are the same in both places, so the
    // colours are all that may differ.
    for (const char* name : {"TEXTURES.PIX", "SHOWCASE.PIX", "ICONS.PIX"}) {
        QTest::addRow("%s in the game", name) << game(QStringLiteral("data/pixelmap/") + QLatin1String(name)) << true;
        QTest::addRow("%s elsewhere", name) << outside(QLatin1String(name)) << false;
    }
}

// Image k is frame k: its size, its indices, and the game's default palette
// when the file lies in the game, grey when not. The first frame comes
// without a jump, the later ones by jumping on, as viewers page through.
void TestPixPlugin::readsEveryFrameOfTheSampleGame()
{
    QFETCH(QString, path);
    QFETCH(bool, inGame);
    const QByteArray pix = readFileOrFail(path);
    const FrameIndex index = indexFrames(pix);
    QVERIFY(index.ok());
    const QList<QRgb> colours = inGame ? coloursOf(Palette::fromPaletteFile(samplePaletteFile(false), PaletteKind::Default))
                                       : greyRampColours();

    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("pix"));
    QCOMPARE(reader.imageCount(), int(index.frames.size()));
    for (int k = 0; k < index.frames.size(); ++k) {
        if (k > 0)
            QVERIFY(reader.jumpToNextImage());
        QCOMPARE(reader.currentImageNumber(), k);
        const IndexedImage frame = readFramePixels(pix, index.frames[k]);
        // The size is asked for before the read, so it has to come from the frame the reader
        // stands on without moving past it.
        QCOMPARE(reader.size(), QSize(frame.width, frame.height));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.format(), QImage::Format_Indexed8);
        QCOMPARE(image.size(), QSize(frame.width, frame.height));
        QCOMPARE(indicesOf(image), frame.pixels);
        QCOMPARE(image.colorTable(), colours);
    }
    // Past the last frame a jump fails, while going back to frame 0 still works. With n frames the
    // valid numbers are 0 to n - 1, so n itself is refused.
    QVERIFY(!reader.jumpToNextImage());
    QVERIFY(reader.jumpToImage(0));
    QCOMPARE(reader.read().size(), QSize(index.frames[0].rowLength, index.frames[0].height));
    QVERIFY(!reader.jumpToImage(int(index.frames.size())));
}

// File managers and viewers that sniff content rather than names.
void TestPixPlugin::recognisesPixFilesByContent()
{
    // The new suffix gives Qt no hint of the format, which leaves the header as the one thing to
    // go by.
    const QString renamed = outside(QStringLiteral("texture.dat"));
    QVERIFY(QFile::copy(outside(QStringLiteral("TEXTURES.PIX")), renamed));
    QCOMPARE(QImageReader::imageFormat(renamed), QByteArray("pix"));
    QImageReader reader(renamed);
    QCOMPARE(reader.read().size(), QSize(64, 64));

    // Only a PIX file's header makes the plugin claim a file: not the palette file beside it.
    const QString palette = outside(QStringLiteral("drrender.dat"));
    QVERIFY(QFile::copy(game(QStringLiteral("data/reg/palettes/drrender.pal")), palette));
    QVERIFY(QImageReader::imageFormat(palette) != "pix");

    // A file called PIX is read by the frame layout, as Quillmark reads it,
    // whatever its header says; unnamed, such a file is not claimed.
    QByteArray otherHeader = readFileOrFail(outside(QStringLiteral("TEXTURES.PIX")));
    // The frames are left as they were, so the same bytes can be written under two names and
    // differ in nothing but how they are recognised.
    otherHeader[11] = 3;
    writeFileOrFail(outside(QStringLiteral("OTHER.PIX")), otherHeader);
    writeFileOrFail(outside(QStringLiteral("other.dat")), otherHeader);
    QImageReader named(outside(QStringLiteral("OTHER.PIX")));
    QVERIFY(named.canRead());
    QCOMPARE(named.imageCount(), int(indexFrames(otherHeader).frames.size()));
    QCOMPARE(named.read().size(), QSize(64, 64));
    QVERIFY(QImageReader::imageFormat(outside(QStringLiteral("other.dat"))) != "pix");
}

void TestPixPlugin::damagedFileGivesTheFramesBeforeTheDamage()
{
    QByteArray pix = encodePix({patternFrame("A.PIX", 4, 4), patternFrame("B.PIX", 5, 2, 1), patternFrame("C.PIX", 3, 3, 2)});
    const qint64 third = indexFrames(pix).frames[2].offset;
    pix[third] = char(0x90); // a row length of 36864: an overflow
    const QString path = outside(QStringLiteral("DAMAGED.PIX"));
    writeFileOrFail(path, pix);

    // Frames 0 and 1 lie before the changed byte, so two are counted; frame 1 still reads as 5x2
    // and number 2 cannot be reached.
    QImageReader reader(path);
    QCOMPARE(reader.imageCount(), 2);
    QVERIFY(reader.jumpToImage(1));
    QCOMPARE(reader.read().size(), QSize(5, 2));
    QVERIFY(!reader.jumpToImage(2));
}

void TestPixPlugin::readsFromMemoryInGrey()
{
    QByteArray pix = readFileOrFail(game(QStringLiteral("data/pixelmap/SHOWCASE.PIX")));
    // A buffer has no file name, so no game folder can be found from it and the ramp is expected.
    // The format is passed by name, and the buffer must outlive the reader.
    QBuffer buffer(&pix);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QImageReader reader(&buffer, "pix");
    const QImage image = reader.read();
    QCOMPARE(image.size(), QSize(320, 200));
    QCOMPARE(image.colorTable(), greyRampColours());
}

QTEST_MAIN(TestPixPlugin)
#include "tst_pixplugin.moc"
