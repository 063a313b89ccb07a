#include "core/game/SampleGame.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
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

// Counts what is read from a device, to show how much of it a reader takes.
class CountingFile : public QFile {
public:
    using QFile::QFile;
    qint64 taken = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 got = QFile::readData(data, maxSize);
        taken += std::max<qint64>(got, 0);
        return got;
    }
};

// Bytes in memory that can only be read in order, as from a pipe.
class SequentialBuffer : public QBuffer {
public:
    using QBuffer::QBuffer;
    qint64 taken = 0;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 got = QBuffer::readData(data, maxSize);
        taken += std::max<qint64>(got, 0);
        return got;
    }
};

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
    void readLoopGivesEachFrameOnceThenStops_data();
    void readLoopGivesEachFrameOnceThenStops();
    void imageNumbersAgree_data();
    void imageNumbersAgree();
    void refusesDevicesThatAreNoFile_data();
    void refusesDevicesThatAreNoFile();
    void readsOnlyWhatTheFramesNeed();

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

void TestPixPlugin::readLoopGivesEachFrameOnceThenStops_data()
{
    QTest::addColumn<int>("middleWidth");
    QTest::newRow("three frames") << 8;
    QTest::newRow("a frame without pixels between two") << 0;
}

// The loop Qt's own documentation gives for animated formats, and viewers use
// to read every page: each frame once, in order, and then an end, even past
// a frame that gives no picture.
void TestPixPlugin::readLoopGivesEachFrameOnceThenStops()
{
    QFETCH(int, middleWidth);
    const QByteArray pix =
        encodePix({patternFrame("A.PIX", 8, 8, 0), patternFrame("B.PIX", middleWidth, middleWidth, 1), patternFrame("C.PIX", 8, 8, 2)});
    const FrameIndex index = indexFrames(pix);
    QCOMPARE(index.frames.size(), 3);
    const QString path = outside(QStringLiteral("THREE.PIX"));
    writeFileOrFail(path, pix);

    QImageReader reader(path);
    QList<QByteArray> read;
    while (reader.canRead() && read.size() < 10) {
        const QImage image = reader.read();
        QCOMPARE(image.isNull(), index.frames[read.size()].pixelCount() == 0);
        QCOMPARE(reader.currentImageNumber(), int(read.size()));
        read << indicesOf(image);
    }
    QCOMPARE(read.size(), 3);
    for (int k = 0; k < 3; ++k)
        QCOMPARE(read[k], readFramePixels(pix, index.frames[k]).pixels);
    QVERIFY(read[0] != read[1] && read[1] != read[2] && read[0] != read[2]);
    QVERIFY(reader.read().isNull());
    QVERIFY(!reader.canRead());
}

void TestPixPlugin::imageNumbersAgree_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("log");

    // "read": the frame read (by its size, every frame's is its own) or
    // "none"; "next" and "jump N": "ok" or "no"; each then the current image
    // number, and for a read whether another one follows.
    QTest::newRow("jumping on before the first read")
        << QStringList{"next", "read", "read"} << "next ok 1; read 1 at 1 more; read 2 at 2 last";
    QTest::newRow("read, then jump on, as a page at a time")
        << QStringList{"read", "next", "read", "next", "read", "next"} << "read 0 at 0 more; next ok 1; read 1 at 1 more; next ok 2; read 2 at 2 last; next no 2";
    QTest::newRow("after the end, a jump back reads again")
        << QStringList{"read", "read", "read", "read", "jump 0", "read"}
        << "read 0 at 0 more; read 1 at 1 more; read 2 at 2 last; read none at 2 last; jump ok 0; read 0 at 0 more";
    QTest::newRow("no jump past the last or before the first")
        << QStringList{"jump 3", "jump -1", "jump 2", "read", "next"} << "jump no 0; jump no 0; jump ok 2; read 2 at 2 last; next no 2";
}

// imageCount, currentImageNumber, canRead and the jumps tell one story.
void TestPixPlugin::imageNumbersAgree()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, log);
    const QList<QSize> sizes{{4, 4}, {5, 2}, {3, 3}};
    const QString path = outside(QStringLiteral("SIZES.PIX"));
    writeFileOrFail(path, encodePix({patternFrame("A.PIX", 4, 4), patternFrame("B.PIX", 5, 2, 1), patternFrame("C.PIX", 3, 3, 2)}));

    QImageReader reader(path);
    QCOMPARE(reader.imageCount(), 3);
    QCOMPARE(reader.currentImageNumber(), 0);
    QStringList told;
    for (const QString& step : steps) {
        QString line;
        if (step == QLatin1String("read")) {
            const QSize announced = reader.size();
            const QImage image = reader.read();
            if (!image.isNull())
                QCOMPARE(image.size(), announced);
            const qsizetype frame = image.isNull() ? -1 : sizes.indexOf(image.size());
            line = QStringLiteral("read %1 at %2 %3")
                       .arg(frame < 0 ? QStringLiteral("none") : QString::number(frame))
                       .arg(reader.currentImageNumber())
                       .arg(reader.canRead() ? QStringLiteral("more") : QStringLiteral("last"));
        } else {
            const bool next = step == QLatin1String("next");
            const bool moved = next ? reader.jumpToNextImage() : reader.jumpToImage(step.mid(5).toInt());
            line = QStringLiteral("%1 %2 %3").arg(next ? QStringLiteral("next") : QStringLiteral("jump"),
                                                  moved ? QStringLiteral("ok") : QStringLiteral("no"))
                       .arg(reader.currentImageNumber());
        }
        QCOMPARE(reader.imageCount(), 3);
        told << line;
    }
    QCOMPARE(told.join(QStringLiteral("; ")), log);
}

void TestPixPlugin::refusesDevicesThatAreNoFile_data()
{
    QTest::addColumn<bool>("linkToZero");
    QTest::newRow("a device read in order only, as a pipe") << false;
    QTest::newRow("a PIX name linked to /dev/zero") << true;
}

// Neither has an end to read to nor a place to read at: refused before any
// byte of it is read, however many it would give.
void TestPixPlugin::refusesDevicesThatAreNoFile()
{
    QFETCH(bool, linkToZero);
    if (linkToZero && !QFileInfo(QStringLiteral("/dev/zero")).exists())
        QSKIP("this system has no /dev/zero");
    QByteArray pix = readFileOrFail(outside(QStringLiteral("TEXTURES.PIX")));
    SequentialBuffer pipe(&pix);
    const QString link = outside(QStringLiteral("ZERO.PIX"));
    if (linkToZero)
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), link));
    CountingFile zero(link);
    QIODevice* device = linkToZero ? static_cast<QIODevice*>(&zero) : &pipe;
    QVERIFY(device->open(QIODevice::ReadOnly));

    QImageReader reader(device, "pix");
    QVERIFY(!reader.canRead());
    QCOMPARE(reader.imageCount(), 0);
    QVERIFY(reader.read().isNull());
    QCOMPARE(linkToZero ? zero.taken : pipe.taken, qint64(0));
}

// A frame's fields and name, and its pixels when it is read: not the bytes
// after the frames, however many there are.
void TestPixPlugin::readsOnlyWhatTheFramesNeed()
{
    constexpr qint64 kTrailing = 8 * 1024 * 1024;
    const QByteArray pix = encodePix({patternFrame("A.PIX", 64, 64)}) + QByteArray(kTrailing, '\0');
    const QString path = outside(QStringLiteral("TRAILING.PIX"));
    writeFileOrFail(path, pix);
    CountingFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));

    QImageReader reader(&file, "pix");
    QCOMPARE(reader.imageCount(), 1);
    QCOMPARE(indicesOf(reader.read()), readFramePixels(pix, indexFrames(pix).frames[0]).pixels);
    // What the file device reads ahead in one go is the most taken beyond the frame.
    QVERIFY2(file.taken < 64 * 64 + 64 * 1024, qPrintable(QString::number(file.taken)));
}

QTEST_MAIN(TestPixPlugin)
#include "tst_pixplugin.moc"
