/*
 * Tests dragging pictures into and out of the main window. Inward, a picture file is written, sent
 * to the window as synthetic drag events, and the PIX file is read back from disk to see which
 * frame changed. Outward, a press and a move on the view start a drag, whose offered PNG is read
 * by Python with Pillow, a decoder independent of Qt. Before each run init() opens a fresh
 * three-frame file with the middle frame on show, so a change that strays to either neighbour is
 * seen.
 */
#include "MainWindowFixture.h"
#include "ModalDriver.h"

#include "core/pix/PixLayout.h"
#include "ui/common/PictureBox.h"
#include "ui/main/ImageView.h"
#include "ui/main/StatusStrip.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace quill;
using namespace quill::test;

namespace {

IndexedImage framePixels(const QString& pix, int k)
{
    const QByteArray file = readFileOrFail(pix);
    const FrameIndex index = indexFrames(file);
    // A frame number past the end gives an empty image, so a lost frame shows up as a failed
    // comparison and not as a read out of bounds.
    return k < int(index.frames.size()) ? readFramePixels(file, index.frames[k]) : IndexedImage{};
}

// An 8-bit picture in the game's colours, as a paint program in indexed mode saves it.
void writePicture(const QString& path, const IndexedImage& image, const Palette& game, const char* format)
{
    QImage picture(image.width, image.height, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours.append(game.argb(i));
    // The table has to be in place before the pixels: in an indexed image setPixel takes a table
    // index and refuses one the table lacks. With 256 entries every byte value is valid.
    picture.setColorTable(colours);
    // Rows follow each other without padding, so in a picture 6 wide the pixel at x 2, y 1 is byte
    // 1 * 6 + 2 = 8. The cast keeps an index such as 200 from turning negative where char is
    // signed.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            picture.setPixel(x, y, quint8(image.pixels[y * image.width + x]));
    QVERIFY(picture.save(path, format));
}

// A Python that has Pillow, the reader a paint program's scripts use.
QString pythonWithPillow()
{
    // The Python found first on the path may lack Pillow while the system's own has it, so both
    // are tried in turn.
    for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        const QString program = QStandardPaths::findExecutable(candidate);
        if (program.isEmpty())
            continue;
        // A failed import ends with a non-zero exit code and a program that cannot start gives a
        // negative result, so 0 means Pillow is there.
        if (QProcess::execute(program, {QStringLiteral("-c"), QStringLiteral("import PIL")}) == 0)
            return program;
    }
    return {};
}

// A drag entering the window, moving to `at` and dropped there, as the
// window system delivers one.
bool dropAt(QWidget* window, const QString& file, const QPoint& at)
{
    // The events hold a pointer to this data, which works because sendEvent returns after the
    // event has been handled.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(window, &move);
    // A refused move ends the attempt without a drop event, as a window system does not drop where
    // the target said no.
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

} // namespace

class TestDragDrop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void aDroppedPictureGoesIntoTheFrameOnShow_data();
    void aDroppedPictureGoesIntoTheFrameOnShow();
    void aDraggedFrameIsAnIndexedPng();

private:
    QPoint viewCentre() const;

    QTemporaryDir m_cache;
    QTemporaryDir m_pictures;
    std::unique_ptr<MainWindowFixture> m_f;
    QString m_pix;
    QList<PixFrame> m_frames;
};

void TestDragDrop::initTestCase()
{
    // Set before the first window is made, so that cache files looked up through this variable
    // land in a temporary folder and not in the user's own.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
}

// Runs before every data row, so a row that writes to the PIX file leaves nothing behind for the
// next.
void TestDragDrop::init()
{
    m_f = std::make_unique<MainWindowFixture>();
    m_frames = {patternFrame("FIRST.PIX", 5, 3, 1), patternFrame("SHOWN.PIX", 6, 4, 2), patternFrame("LAST.PIX", 4, 2, 3)};
    m_f->addPix(QStringLiteral("THREE.PIX"), m_frames);
    m_pix = m_f->pixelmap() + QStringLiteral("THREE.PIX");
    m_f->open();
    m_f->clickFile(QStringLiteral("THREE.PIX"));
    m_f->chooseEntry(1);
}

QPoint TestDragDrop::viewCentre() const
{
    auto* stretch = m_f->child<StretchImage>("StretchImage");
    // The drop events go to the window itself, so the view's centre is translated into the
    // window's coordinates.
    return stretch->mapTo(&m_f->form(), stretch->rect().center());
}

void TestDragDrop::aDroppedPictureGoesIntoTheFrameOnShow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("where");   // view, or panel: beside the view, over the "PIX File" panel
    QTest::addColumn<int>("answer");      // to the resize question; 0 when none is asked
    QTest::addColumn<bool>("written");
    QTest::newRow("PNG in the game's colours") << "drop.png" << QSize(6, 4) << "view" << 0 << true;
    QTest::newRow("BMP, extension in capitals") << "DROP.BMP" << QSize(6, 4) << "view" << 0 << true;
    QTest::newRow("another size, Yes resizes") << "wide.png" << QSize(9, 4) << "view" << int(QMessageBox::Yes) << true;
    QTest::newRow("another size, No keeps the frame") << "wide.png" << QSize(9, 4) << "view" << int(QMessageBox::No) << false;
    QTest::newRow("dropped beside the view") << "drop.png" << QSize(6, 4) << "panel" << 0 << false;
}

void TestDragDrop::aDroppedPictureGoesIntoTheFrameOnShow()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QString, where);
    QFETCH(int, answer);
    QFETCH(bool, written);
    const IndexedImage picture = patternImage(size.width(), size.height(), 17);
    const QString path = m_pictures.filePath(name);
    // The format is passed by name, so the capital extension of DROP.BMP plays no part in how the
    // file is encoded.
    writePicture(path, picture, m_f->state().exportPalette(), name.endsWith(QLatin1String("BMP")) ? "BMP" : "PNG");
    SeenMessage seen;
    // Scheduled before the drop, because the question may open, and block, inside the handling of
    // the drop event.
    if (answer)
        answerNextMessage(QMessageBox::StandardButton(answer), &seen);
    const QPoint at = where == QLatin1String("view") ? viewCentre() : m_f->child<QWidget>("Container")->geometry().center();
    const bool accepted = dropAt(&m_f->form(), path, at);
    // Acceptance depends on the place alone: the row answered No is still an accepted drop,
    // although nothing is written.
    QCOMPARE(accepted, where == QLatin1String("view"));
    if (answer) {
        // The wait also covers a question that opens after the drop event has returned.
        QTRY_VERIFY(seen.shown);
        QCOMPARE(seen.text, QStringLiteral("The picture is %1 x %2 and the frame is 6 x 4.\n\nResize the frame to the picture's size?")
                                .arg(size.width()).arg(size.height()));
    }
    // Starts as the untouched file; the middle frame alone is exchanged, and only in rows that
    // write.
    QList<PixFrame> expected = m_frames;
    if (written)
        expected[1].image = picture;
    QCOMPARE(framePixels(m_pix, 1).pixels, expected[1].image.pixels);
    // The bytes alone do not fix the shape: 36 pixels could be 9 x 4 or 4 x 9, so the width is
    // compared too.
    QCOMPARE(framePixels(m_pix, 1).width, expected[1].image.width);
    QCOMPARE(framePixels(m_pix, 0).pixels, m_frames[0].image.pixels);
    QCOMPARE(framePixels(m_pix, 2).pixels, m_frames[2].image.pixels);
    QCOMPARE(m_f->child<PictureBox>("PIXImage")->picture().width(), expected[1].image.width);
    if (written)
        QCOMPARE(m_f->child<StatusStrip>("Message")->lines(), QStringList{name + QStringLiteral(" imported into SHOWN.PIX")});
}

// Held and moved on the view: the drag offers a file and the PNG's bytes;
// Pillow reads the file back as the frame's own indices in the game's colours.
void TestDragDrop::aDraggedFrameIsAnIndexedPng()
{
    const QString python = pythonWithPillow();
    if (python.isEmpty())
        QSKIP("no Python with Pillow here to read the dragged picture back");
    QList<QUrl> urls;
    QByteArray png;
    // Where the drag runs a loop of its own, the offer is read inside it.
    QTimer::singleShot(200, this, [&] {
        if (auto* drag = m_f->form().findChild<QDrag*>(QStringLiteral("FrameDrag"))) {
            // Copied out here because the mime data belongs to the drag and goes away with it.
            urls = drag->mimeData()->urls();
            png = drag->mimeData()->data(QStringLiteral("image/png"));
        }
        QDrag::cancel();
    });
    auto* stretch = m_f->child<StretchImage>("StretchImage");
    QTest::mousePress(stretch, Qt::LeftButton, {}, QPoint(3, 3));
    // Built by hand so that it reports the left button as held. The 27 pixels from x 3 to x 30 are
    // well past Qt's default drag distance of 10.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 3), stretch->mapToGlobal(QPointF(30, 3)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(stretch, &move);
    // A platform without a drag loop of its own ends the drag at once; the
    // drag is still there to be read until the event loop next runs.
    if (urls.isEmpty()) {
        auto* drag = m_f->form().findChild<QDrag*>(QStringLiteral("FrameDrag"));
        QVERIFY(drag);
        urls = drag->mimeData()->urls();
        png = drag->mimeData()->data(QStringLiteral("image/png"));
    }
    QVERIFY(!urls.isEmpty());
    QCOMPARE(urls.size(), 1);
    const QString file = urls.first().toLocalFile();
    // The two offers have to agree, so a target gets the same picture whether it takes the file or
    // the bytes.
    QCOMPARE(readFileOrFail(file), png);
    QVERIFY2(QFileInfo(file).fileName().endsWith(QLatin1String("THREE-SHOWN.png")), qPrintable(file));

    QProcess reader;
    // Prints three lines: mode and size, the pixel indices in hex, and the first 768 palette bytes
    // in hex. Mode P means the picture is still indexed and was not turned into RGB.
    reader.start(python, {QStringLiteral("-c"), QStringLiteral("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                                                                "print(im.mode, im.size[0], im.size[1])\nprint(bytes(im.getdata()).hex())\n"
                                                                "print(bytes(im.getpalette()[:768]).hex())"),
                          file});
    QVERIFY(reader.waitForFinished(30000));
    const QStringList lines = QString::fromLatin1(reader.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Checked before the lines are indexed; a script that failed early prints fewer, and its error
    // output then becomes the message.
    QVERIFY2(lines.size() >= 3, qPrintable(reader.readAllStandardError()));
    QCOMPARE(lines[0], QStringLiteral("P 6 4"));
    QCOMPARE(QByteArray::fromHex(lines[1].toLatin1()), m_frames[1].image.pixels);
    const Palette& game = m_f->state().exportPalette();
    const QByteArray colours = QByteArray::fromHex(lines[2].toLatin1());
    QCOMPARE(colours.size(), 768);
    // Entry i takes bytes 3i to 3i + 2, so entry 2 is bytes 6, 7 and 8, and entry 255 ends at byte
    // 767, within the size just checked.
    for (int i = 0; i < 256; ++i) {
        const Rgb expected = game.colour(i);
        QCOMPARE((Rgb{quint8(colours[3 * i]), quint8(colours[3 * i + 1]), quint8(colours[3 * i + 2])}), expected);
    }
}

QTEST_MAIN(TestDragDrop)
#include "tst_dragdrop.moc"
