#include "core/game/SampleGame.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PixWriter.h"
#include "images/Thumbnail.h"
#include "images/ViewColours.h"
#include "support/Fixtures.h"
#include "support/NoThreads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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
    void writesIntoTheFileItIsGiven();
    void followsOnlyTrustedLinks_data();
    void followsOnlyTrustedLinks();
    void refusesWhatItCannotShow_data();
    void refusesWhatItCannotShow();
    void scalesWhereNoThreadCanStart();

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
    QVERIFY(QDir(m_game.path()).mkpath(QStringLiteral("data/pixelmap/cars/eagle")));
    QVERIFY(QFile::copy(game(QStringLiteral("data/pixelmap/TEXTURES.PIX")), game(QStringLiteral("data/pixelmap/cars/eagle/T.PIX"))));
    QVERIFY(QFile::copy(game(QStringLiteral("data/pixelmap/TEXTURES.PIX")), outside(QStringLiteral("TEXTURES.PIX"))));
    writeFileOrFail(outside(QStringLiteral("STRIP.PIX")), encodePix({patternFrame("STRIP.PIX", 320, 1)}));
    writeFileOrFail(outside(QStringLiteral("TALL.PIX")), encodePix({patternFrame("TALL.PIX", 3, 1000)}));
    // A download cut short: the first frame's fields are whole, half its pixels are not there.
    const QByteArray whole = encodePix({patternFrame("CUT.PIX", 64, 64)});
    writeFileOrFail(outside(QStringLiteral("CUT.PIX")), whole.first(whole.size() - 64 * 32));
    writeFileOrFail(outside(QStringLiteral("NAMECUT.PIX")), whole.first(kFirstFrameOffset + 12));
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

// A file manager makes the output file, holds it open, and reads the
// thumbnail through its own descriptor once the thumbnailer is done: the
// bytes have to go into that file, not into a new one renamed over its name.
void TestThumbnail::writesIntoTheFileItIsGiven()
{
    const QString out = outside(QStringLiteral("thumb.png"));
    writeFileOrFail(out, "an older thumbnail, longer than the new one will be, so that a partial overwrite shows");
    // Read back through a handle opened before the write: a new file renamed
    // into place would leave it on the old bytes.
    QFile held(out);
    QVERIFY(held.open(QIODevice::ReadOnly | QIODevice::Unbuffered));

    const Status written = writeThumbnail(game(QStringLiteral("data/pixelmap/SHOWCASE.PIX")), out, 128);
    QVERIFY2(written.ok(), qPrintable(written.error()));
    QVERIFY(held.seek(0));
    const QByteArray png = held.readAll();
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    QCOMPARE(png, readFileOrFail(out));
    const QImage image = QImage::fromData(png, "png");
    QCOMPARE(image.size(), QSize(128, 80));
    // SHOWCASE's swatch grid shows all 256 colours: a scaled-down thumbnail keeps many of them.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    QVERIFY2(colours.size() > 100, qPrintable(QString::number(colours.size())));
}

void TestThumbnail::followsOnlyTrustedLinks_data()
{
    QTest::addColumn<bool>("input");
    QTest::addColumn<uint>("linkOwner");
    QTest::addColumn<uint>("folderOwner");
    QTest::addColumn<bool>("shared"); // sticky and writable by anyone, as /tmp
    QTest::addColumn<bool>("followed");

    constexpr uint kOther = 65534; // nobody
#ifdef Q_OS_WIN
    const uint user = 0; // the cases skip there
#else
    const uint user = ::geteuid();
#endif
    QTest::newRow("OUT: the user's own link in a shared folder is followed") << false << user << user << true << true;
    QTest::newRow("OUT: a link by the shared folder's owner is followed") << false << kOther << kOther << true << true;
    QTest::newRow("OUT: another user's link in a shared folder is refused") << false << kOther << user << true << false;
    QTest::newRow("OUT: another user's link in a private folder is followed") << false << kOther << user << false << true;
    QTest::newRow("FILE: the user's own link in a shared folder is followed") << true << user << user << true << true;
    QTest::newRow("FILE: another user's link in a shared folder is refused") << true << kOther << user << true << false;
}

// A link stands where the file manager named the output, or the file to
// show; what it points to is written or shown only when it can be trusted.
void TestThumbnail::followsOnlyTrustedLinks()
{
    QFETCH(bool, input);
    QFETCH(uint, linkOwner);
    QFETCH(uint, folderOwner);
    QFETCH(bool, shared);
    QFETCH(bool, followed);
#ifdef Q_OS_WIN
    Q_UNUSED(input) Q_UNUSED(linkOwner) Q_UNUSED(folderOwner) Q_UNUSED(shared) Q_UNUSED(followed)
    QSKIP("links in folders anyone may write in, with owners and sticky bits, are POSIX's");
#else
    if ((linkOwner != ::geteuid() || folderOwner != ::geteuid()) && ::geteuid() != 0)
        QSKIP("only root can make a link or a folder another user owns");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString pix = game(QStringLiteral("data/pixelmap/TEXTURES.PIX"));
    const QString precious = outside(QStringLiteral("precious.txt"));
    writeFileOrFail(precious, "the user's own file");
    const QString link = QDir(folder.path()).filePath(input ? QStringLiteral("T.PIX") : QStringLiteral("thumb.png"));
    QVERIFY(QFile::link(input ? pix : precious, link));
    QVERIFY(::lchown(QFile::encodeName(link).constData(), linkOwner, gid_t(-1)) == 0);
    QVERIFY(::chown(QFile::encodeName(folder.path()).constData(), folderOwner, gid_t(-1)) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), shared ? 01777 : 0755) == 0);

    const Status written = input ? writeThumbnail(link, precious, 128) : writeThumbnail(pix, link, 128);
    QCOMPARE(written.ok(), followed);
    QVERIFY(QFileInfo(link).isSymLink());
    if (followed) {
        QCOMPARE(QImage(precious, "png").size(), QSize(64, 64));
    } else {
        QVERIFY2(written.error().contains(QStringLiteral("link")), qPrintable(written.error()));
        QCOMPARE(readFileOrFail(precious), QByteArray("the user's own file"));
    }
#endif
}

void TestThumbnail::refusesWhatItCannotShow_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("because");

    QTest::newRow("size 0") << game(QStringLiteral("data/pixelmap/TEXTURES.PIX")) << 0 << "from 1";
    QTest::newRow("no such file") << outside(QStringLiteral("MISSING.PIX")) << 128 << "MISSING.PIX";
    QTest::newRow("a palette file") << game(QStringLiteral("data/reg/palettes/drrender.pal")) << 128 << "drrender.pal";
    QTest::newRow("cut inside the first frame's pixels") << outside(QStringLiteral("CUT.PIX")) << 128 << "ends inside its first frame";
    QTest::newRow("cut inside the first frame's name") << outside(QStringLiteral("NAMECUT.PIX")) << 128 << "ends before its first frame";
    QTest::newRow("a folder") << game(QStringLiteral("data/pixelmap")) << 128 << "folder";
}

void TestThumbnail::refusesWhatItCannotShow()
{
    QFETCH(QString, file);
    QFETCH(int, size);
    QFETCH(QString, because);
    const Result<QImage> thumbnail = renderThumbnail(file, size);
    QVERIFY(!thumbnail.ok());
    QVERIFY2(thumbnail.error().contains(because), qPrintable(thumbnail.error()));

    // The file manager's older thumbnail stays as it was.
    const QString out = outside(QStringLiteral("kept.png"));
    writeFileOrFail(out, "older");
    QVERIFY(!writeThumbnail(file, out, size).ok());
    QCOMPARE(readFileOrFail(out), QByteArray("older"));
}

// Where a memory limit lets no thread start, the thumbnail is still made and
// written (on the calling thread) rather than the thumbnailer waiting for ever on one.
// The frame is large enough that Qt's own conversion and scaling would share
// the work out among threads.
void TestThumbnail::scalesWhereNoThreadCanStart()
{
#if defined(__GLIBC__)
    const QString path = outside(QStringLiteral("LARGE.PIX"));
    writeFileOrFail(path, encodePix({patternFrame("LARGE.PIX", 1024, 768)}));
    const QString out = outside(QStringLiteral("large.png"));
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (!test::forbidNewThreads())
            ::_exit(77);
        ::alarm(30); // a wait for a thread that never comes ends here
        ::_exit(writeThumbnail(path, out, 256).ok() ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), "the thumbnailer ended on a signal (SIGALRM: it waited for a thread)");
    if (WEXITSTATUS(status) == 77)
        QSKIP("this system starts a thread whatever stack it is asked for");
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(QImage(out, "png").size(), QSize(256, 192));
#else
    QSKIP("the default stack of new threads is set through glibc");
#endif
}

// The Q_OBJECT class is defined in a .cpp, so the moc output is included below, where the class is
// already complete.
QTEST_MAIN(TestThumbnail)
#include "tst_thumbnail.moc"
