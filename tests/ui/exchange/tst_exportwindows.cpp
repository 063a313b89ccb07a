/*
 * Clicks through exporting one frame, exporting a whole set and choosing the game folder, then
 * checks the files, messages and window state left behind. A click that opens a modal window
 * returns only once that window has closed, so the steps inside it are queued with onNextModal or
 * answerNextMessage before the click. For every test row init builds a fresh main window on
 * ROADS.PIX and a fresh output folder, which the tests share through m_f and m_out. Expected BMPs
 * are encoded from the same frames with the palette as loaded, since an export ignores the gamma
 * slider.
 */
#include "MainWindowFixture.h"
#include "ModalDriver.h"

#include "ui/exchange/ExportSetDialog.h"
#include "ui/exchange/FolderChooser.h"
#include "ui/common/FileLists.h"
#include "ui/main/FrameCombo.h"
#include "ui/common/PictureBox.h"
#include "images/ImageConvert.h"
#include "ui/main/StatusStrip.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quill;
using namespace quill::test;

namespace {

// The awkward cases are a width of 13, which an 8-bit BMP pads to rows of 16 bytes, and a third
// frame that repeats the name of the first, so a set export has to number it.
QList<PixFrame> frames()
{
    return {patternFrame("ROAD.PIX", 64, 32), patternFrame("Odd.Pix", 13, 7, 1), patternFrame("ROAD.PIX", 20, 10, 2)};
}

// The palette goes in without withGamma, so a file that equals these bytes after the slider was
// moved shows that the slider did not reach the export.
QByteArray bmpAtGammaZero(const MainWindowFixture& f, int k, PaletteKind kind = PaletteKind::Default)
{
    return encodeBmp(frames()[k].image, loadGamePalette(f.gameDir(), kind).colourTable());
}

// Fills in ExportForm: folder, then (when given) the name, then Ok.
void exportTo(const QString& folder, const QString& name, QString* proposed = nullptr)
{
    // Everything is captured by value because the steps run after exportTo has returned, when the
    // caller's click opens the window. Only the pointer `proposed` is copied, so the caller's
    // string has to outlive that click.
    onNextModal([=](QWidget* window) {
        window->findChild<DirList*>(QStringLiteral("Dir1"))->setPath(folder);
        auto* fileName = window->findChild<QLineEdit*>(QStringLiteral("FileName"));
        if (proposed)
            *proposed = fileName->text();
        // An empty name keeps the one the window proposed. Otherwise selectAll makes the first key
        // typed replace the proposal.
        if (!name.isEmpty()) {
            fileName->selectAll();
            QTest::keyClicks(fileName, name);
        }
        clickButton(window, "OkButton");
    });
}

} // namespace

class TestExportWindows : public QObject {
    Q_OBJECT

private slots:
    void init();
    void exportsTheFrameOnShow_data();
    void exportsTheFrameOnShow();
    void pngNameWritesIndexedPng();
    void exportSetAsPng();
    void emptyFrameIsNotExported();
    void cancelWritesNothing();
    void failedCopyIsReported();
    void exportSetWritesEveryFrameAtGammaZero();
    void exportSetCancelKeepsOnlyWholeFiles();
    void chooserInGameLocationMode_data();
    void chooserInGameLocationMode();

private:
    // init replaces both of these, so no exported file, slider position or palette choice carries
    // over to the next row.
    std::unique_ptr<MainWindowFixture> m_f;
    std::unique_ptr<QTemporaryDir> m_out;
};

void TestExportWindows::init()
{
    m_f = std::make_unique<MainWindowFixture>();
    m_out = std::make_unique<QTemporaryDir>();
    m_f->addPix(QStringLiteral("ROADS.PIX"), frames());
    m_f->open();
    m_f->clickFile(QStringLiteral("ROADS.PIX"));
}

void TestExportWindows::exportsTheFrameOnShow_data()
{
    QTest::addColumn<int>("gamma");
    QTest::addColumn<bool>("menu");
    QTest::newRow("slider never moved") << 0 << false;
    QTest::newRow("slider at 30, exported at gamma 0") << 30 << false;
    QTest::newRow("menu palette") << 12 << true;
}

void TestExportWindows::exportsTheFrameOnShow()
{
    QFETCH(int, gamma);
    QFETCH(bool, menu);
    MainWindowFixture& f = *m_f;
    if (menu)
        QTest::mouseClick(f.child<QWidget>("Option2"), Qt::LeftButton);
    f.chooseEntry(1);
    if (gamma)
        f.child<QScrollBar>("GammaLevel")->setValue(gamma);
    const QImage shownBefore = f.child<PictureBox>("PIXImage")->picture();
    // The export is made from the frame itself, not from the rendering's file.
    writeFileOrFail(f.appDir() + QStringLiteral("tmp.bmp"), "left by another frame");

    QString proposed;
    exportTo(m_out->path(), {}, &proposed);
    QTest::mouseClick(f.child<QPushButton>("ExportButton"), Qt::LeftButton);
    QCOMPARE(proposed, QStringLiteral("Odd.bmp"));
    const PaletteKind kind = menu ? PaletteKind::Menu : PaletteKind::Default;
    QCOMPARE(readFileOrFail(m_out->filePath(QStringLiteral("Odd.bmp"))), bmpAtGammaZero(f, 1, kind));
    const QString expected = QDir::toNativeSeparators(m_out->path()) + QDir::separator() + QStringLiteral("Odd.bmp");
    QCOMPARE(f.child<StatusStrip>("Message")->lines(), QStringList{QStringLiteral("Exported to ") + expected});
    // The main window still shows the same frame at the user's gamma.
    QCOMPARE(f.form().currentFrame(), 1);
    QCOMPARE(f.state().gammaValue, gamma);
    const QImage shown = f.child<PictureBox>("PIXImage")->picture();
    QCOMPARE(shown, shownBefore);
    // Two equal pictures could both have the wrong colours, so the table is also checked against
    // the palette at the row's own gamma, for example 30 on screen beside 0 in the file.
    QCOMPARE(shown.colorTable(), toColourList(loadGamePalette(f.gameDir(), kind).withGamma(gamma).colourTable()));
}

void TestExportWindows::emptyFrameIsNotExported()
{
    m_f->addPix(QStringLiteral("EMPTY.PIX"), {patternFrame("ROAD.PIX", 8, 8), patternFrame("NOROWS.PIX", 6, 0), patternFrame("LAST.PIX", 4, 4)});
    m_f->clickFile(QStringLiteral("EMPTY.PIX"));
    m_f->chooseEntry(1);
    QCOMPARE(m_f->child<QLabel>("IDim")->text(), QStringLiteral("Dimensions: 6x0"));
    QString opened;
    SeenMessage seen;
    // Takes whichever window opens first and notes its class. If that is the chooser, closing it
    // lets the click below return, so the test fails on `opened` instead of waiting for ever.
    onNextModal([&](QWidget* window) {
        opened = QLatin1String(window->metaObject()->className());
        if (auto* box = qobject_cast<QMessageBox*>(window)) {
            seen = {box->text(), box->icon(), true};
            box->accept();
        } else {
            window->close(); // the file chooser must not have opened
        }
    });
    QTest::mouseClick(m_f->child<QPushButton>("ExportButton"), Qt::LeftButton);
    QCOMPARE(opened, QStringLiteral("QMessageBox"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QVERIFY2(seen.text.contains(QLatin1String("NOROWS.PIX")) && seen.text.contains(QLatin1String("no pixels to export")), qPrintable(seen.text));
    QCOMPARE(m_f->child<StatusStrip>("Message")->lines(), QStringList{"NOROWS.PIX Loaded."});
}

void TestExportWindows::pngNameWritesIndexedPng()
{
    m_f->chooseEntry(1);
    m_f->child<QScrollBar>("GammaLevel")->setValue(40);
    exportTo(m_out->path(), QStringLiteral("odd.png"));
    QTest::mouseClick(m_f->child<QPushButton>("ExportButton"), Qt::LeftButton);
    QImage png;
    QVERIFY(png.load(m_out->filePath(QStringLiteral("odd.png")), "PNG"));
    QCOMPARE(png.format(), QImage::Format_Indexed8);
    QCOMPARE(png.colorCount(), 256);
    const QByteArray table = loadGamePalette(m_f->gameDir(), PaletteKind::Default).colourTable();
    QCOMPARE(png.colorTable(), toColourList(table)); // gamma 0, game order
    const IndexedImage frame = frames()[1].image;
    // Indices are compared, not colours, so a pixel moved to another palette entry of the same
    // colour would be noticed too.
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            QCOMPARE(png.pixelIndex(x, y), int(frame.at(x, y)));
}

void TestExportWindows::exportSetAsPng()
{
    onNextModal([&](QWidget* window) {
        window->findChild<DirList*>(QStringLiteral("Dir1"))->setPath(m_out->path());
        QTest::mouseClick(window->findChild<QCheckBox*>(QStringLiteral("PngCheck")), Qt::LeftButton);
        // Queued from inside the window's own steps, just before the click that raises the
        // message, because that click does not return until the message has been answered.
        answerNextMessage(QMessageBox::Ok);
        clickButton(window, "ExportSetButton");
    });
    QTest::mouseClick(m_f->child<QPushButton>("ExportSetButton"), Qt::LeftButton);
    // QDir sorts by name without regard to case unless told otherwise. A space sorts before a full
    // stop, so "ROAD (2).png" comes ahead of "ROAD.png".
    QCOMPARE(QDir(m_out->path()).entryList(QDir::Files), (QStringList{"Odd.png", "ROAD (2).png", "ROAD.png"}));
}

void TestExportWindows::cancelWritesNothing()
{
    onNextModal([this](QWidget* window) {
        window->findChild<DirList*>(QStringLiteral("Dir1"))->setPath(m_out->path());
        clickButton(window, "CancelButton");
    });
    QTest::mouseClick(m_f->child<QPushButton>("ExportButton"), Qt::LeftButton);
    QCOMPARE(QDir(m_out->path()).entryList(QDir::Files), QStringList());
    QCOMPARE(m_f->child<StatusStrip>("Message")->lines(), QStringList{"ROAD.PIX Loaded."});
}

void TestExportWindows::failedCopyIsReported()
{
    SeenMessage seen;
    exportTo(m_out->path(), QStringLiteral("no/such/folder/x.bmp"));
    answerNextMessage(QMessageBox::Ok, &seen);
    QTest::mouseClick(m_f->child<QPushButton>("ExportButton"), Qt::LeftButton);
    QVERIFY(seen.shown);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QVERIFY(!m_f->child<StatusStrip>("Message")->lines().join(QString()).contains(QLatin1String("Exported to")));
}

void TestExportWindows::exportSetWritesEveryFrameAtGammaZero()
{
    m_f->child<QScrollBar>("GammaLevel")->setValue(25);
    SeenMessage seen;
    onNextModal([&](QWidget* window) {
        QCOMPARE(window->windowTitle(), QStringLiteral("Export Frame Set"));
        QCOMPARE(window->findChild<QPushButton*>(QStringLiteral("ExportSetButton"))->text(), QStringLiteral("&Export Set"));
        window->findChild<DirList*>(QStringLiteral("Dir1"))->setPath(m_out->path());
        answerNextMessage(QMessageBox::Ok, &seen);
        clickButton(window, "ExportSetButton");
    });
    QTest::mouseClick(m_f->child<QPushButton>("ExportSetButton"), Qt::LeftButton);
    QCOMPARE(seen.text, QStringLiteral("All Frames Exported!"));
    QCOMPARE(QDir(m_out->path()).entryList(QDir::Files), (QStringList{"Odd.BMP", "ROAD (2).BMP", "ROAD.BMP"}));
    // The numbered file must hold frame 2, which is 20 x 10, and not a second copy of the 64 x 32
    // frame 0.
    QCOMPARE(readFileOrFail(m_out->filePath(QStringLiteral("ROAD (2).BMP"))), bmpAtGammaZero(*m_f, 2));
    QCOMPARE(m_f->state().gammaValue, 25);
}

#ifndef Q_OS_WIN
namespace {

// Reads each pipe until its writer has closed it (at once for one never opened).
QList<QByteArray> drainPipes(const QList<int>& readers)
{
    QList<QByteArray> received;
    for (const int fd : readers) {
        QByteArray bytes;
        char buffer[65536];
        for (;;) {
            // The reading ends do not block: data gives n > 0, a pipe without a writer gives 0,
            // and an empty pipe that still has a writer gives -1, which here means waiting a
            // millisecond and trying again.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                bytes.append(buffer, n);
            else if (n == 0)
                break;
            else
                QThread::msleep(1); // empty, its writer still there
        }
        ::close(fd);
        received.append(bytes);
    }
    return received;
}

} // namespace
#endif

// The first four frames go into pipes that are read only once Cancel has been
// pressed, so every thread is held inside the set until then: the progress
// window must show and answer, and no frame after those begun is written.
void TestExportWindows::exportSetCancelKeepsOnlyWholeFiles()
{
#ifdef Q_OS_WIN
    QSKIP("the frames are held back in FIFOs, which Windows has not");
#else
    QList<PixFrame> set;
    // Frames 0 to 3 have 512 x 512 = 262144 pixels and stall in their pipes. Frames 4 to 9 are 8 x
    // 8 and have no pipe, so one begun after the cancel would appear as an ordinary file.
    for (int k = 0; k < 10; ++k)
        set.append(patternFrame("F" + QByteArray::number(k) + ".PIX", k < 4 ? 512 : 8, k < 4 ? 512 : 8, k)); // 262 KB: more than a pipe holds
    m_f->addPix(QStringLiteral("PIPES.PIX"), set);
    m_f->clickFile(QStringLiteral("PIPES.PIX"));
    QList<int> readers;
    for (int k = 0; k < 4; ++k) {
        const QByteArray pipe = QFile::encodeName(m_out->filePath(QStringLiteral("F%1.BMP").arg(k)));
        QVERIFY(::mkfifo(pipe.constData(), 0644) == 0);
        // With O_NONBLOCK the reading end opens at once. A blocking open would wait here for a
        // writer, and none comes before the click further down. Having a reader in place also lets
        // the export open the pipe for writing without waiting.
        readers.append(::open(pipe.constData(), O_RDONLY | O_NONBLOCK));
        QVERIFY(readers.last() >= 0);
    }
    // The pipes are read once Cancel is pressed, or after 20 s, so a window
    // that never answers fails the test instead of hanging it.
    std::atomic<bool> cancelPressed{false};
    QList<QByteArray> received;
    // The draining needs a thread of its own: this one stays inside the click on ExportSetButton
    // until the set has ended, and the set cannot end while its writers wait for a reader.
    std::thread drainer([&] {
        QElapsedTimer waited;
        waited.start();
        while (!cancelPressed.load() && waited.elapsed() < 20000)
            QThread::msleep(5);
        received = drainPipes(readers);
    });
    bool cancelled = false;
    QStringList messages;
    QTimer messageGuard;
    // A cancelled set should show no message. One that comes up all the same is noted and
    // accepted, so the export can go on to its end and the comparison of `messages` fails with the
    // text.
    connect(&messageGuard, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            messages.append(box->text());
            box->accept();
        }
    });
    messageGuard.start(20);
    onNextModal([&](QWidget* window) {
        window->findChild<DirList*>(QStringLiteral("Dir1"))->setPath(m_out->path());
        onNextModal([&](QWidget* modal) {
            if (auto* dialog = qobject_cast<QProgressDialog*>(modal)) {
                QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
                cancelled = dialog->wasCanceled();
            }
            // Set whatever kind of window came up, so that the drainer does not sit out its 20
            // seconds when it was not the progress window.
            cancelPressed.store(true);
        });
        clickButton(window, "ExportSetButton");
    });
    QTest::mouseClick(m_f->child<QPushButton>("ExportSetButton"), Qt::LeftButton);
    messageGuard.stop();
    // Joined before the first check, because a failing check returns from the function, and
    // destroying a std::thread that is still joinable ends the program. `received` may be read
    // only from here on.
    drainer.join();
    QVERIFY(cancelled);
    QCOMPARE(messages, QStringList());
    const QByteArray table = loadGamePalette(m_f->gameDir(), PaletteKind::Default).colourTable();
    QCOMPARE(received.size(), 4);
    QCOMPARE(received[0], encodeBmp(set[0].image, table)); // always begun, so whole
    // How many of these were begun depends on the threads at work: an untouched pipe gives
    // nothing, a begun frame must be complete, and a part of one fails.
    for (int k = 1; k < 4; ++k)
        QVERIFY2(received[k].isEmpty() || received[k] == encodeBmp(set[k].image, table), qPrintable(QString::number(k)));
    const QDir out(m_out->path());
    // QDir counts FIFOs as system entries, so without that flag the four pipes would not be
    // listed. Hidden entries are included so that a leftover temporary file shows up as well as
    // any of F4 to F9.
    QCOMPARE(out.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"F0.BMP", "F1.BMP", "F2.BMP", "F3.BMP"}));
#endif
}

void TestExportWindows::chooserInGameLocationMode_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("Ok takes the folder as listed") << true;
    QTest::newRow("Cancel changes nothing") << false;
}

void TestExportWindows::chooserInGameLocationMode()
{
    QFETCH(bool, confirm);
    const QString start = QDir::toNativeSeparators(m_out->path());
    GameFolderChooser chooser(start);
    QCOMPARE(chooser.objectName(), QStringLiteral("ExportSet"));
    QCOMPARE(chooser.windowTitle(), QStringLiteral("Select Your Carmageddon Directory"));
    QCOMPARE(chooser.findChild<QPushButton*>(QStringLiteral("ExportSetButton"))->text(), QStringLiteral("Ok"));
    QCOMPARE(chooser.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Caramgeddon Directory:"));
    QCOMPARE(chooser.findChild<QLabel*>(QStringLiteral("Note"))->text(), QString());
    QCOMPARE(chooser.findChild<DirList*>(QStringLiteral("Dir1"))->path(), start);
    onNextModal([confirm](QWidget* window) { clickButton(window, confirm ? "ExportSetButton" : "Command1"); });
    chooser.exec();
    // Cancel has to give nullopt and not the start folder, or a caller could not tell a refusal
    // from a user who confirmed the folder already shown.
    QCOMPARE(chooser.chosen(), confirm ? std::optional<QString>(start) : std::nullopt);
}

QTEST_MAIN(TestExportWindows)
#include "tst_exportwindows.moc"
