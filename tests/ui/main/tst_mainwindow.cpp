/*
 * Drives the main window as a person would, by clicks, typed names, dropped files and a command
 * line, and checks what it shows and writes. Each test builds its own MainWindowFixture, puts PIX
 * files into the pixelmap folder, opens the window and then finds widgets by object name. Results
 * are read from the status strip, the dimensions label, the picture and the temporary BMP, which
 * is compared byte for byte with one encoded here. The frame list, a FrameCombo, runs through many
 * of the tests: a click on a file lists only its first frame, and the rest are added when the list
 * is first used.
 */
#include "MainWindowFixture.h"

#include "ui/common/FileLists.h"
#include "ui/main/FrameCombo.h"
#include "ui/main/ImageView.h"
#include "ui/common/PictureBox.h"
#include "ui/main/StatusStrip.h"
#include "core/game/ConfigFile.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QGroupBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

using namespace quill;
using quill::test::MainWindowFixture;
using quill::test::patternFrame;

namespace {

// Four frames of four different sizes, two of them named ROAD.PIX. The dimensions label therefore
// tells which frame is on show even where the name cannot.
QList<PixFrame> roadFrames()
{
    return {patternFrame("ROAD.PIX", 64, 32), patternFrame("ODD.PIX", 13, 7, 1), patternFrame("ROAD.PIX", 20, 10, 2),
            patternFrame("LAST.PIX", 8, 8, 3)};
}

// Builds the expected bytes from the game folder's own palette rather than from the window's
// state, so a wrong palette or gamma in the window shows up as a difference.
QByteArray expectedBmp(const MainWindowFixture& f, const PixFrame& frame, PaletteKind kind, int gamma)
{
    return encodeBmp(frame.image, loadGamePalette(f.gameDir(), kind).withGamma(gamma).colourTable());
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot ending in _data
// first, to fill the rows for the test of the same name. No state is kept in members.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void selectingAFileShowsItsFirstFrame();
    void frameListIsCompletedOnFirstUse_data();
    void frameListIsCompletedOnFirstUse();
    void choosingAnEntryShowsThatFrame();
    void typedNamesTakeTheFirstMatch();
    void gammaAndPaletteRenderAgain();
    void damagedFileKeepsThePicture();
    void fileChangedOnDiskIsReadAgain();
    void commandLineFile_data();
    void commandLineFile();
    void unreadableDriveIsReported();
    void controlsStartDisabled();
    void droppedFileOpens();
    void relativeGameFolderStaysTheSame();
    void resizeRules_data();
    void resizeRules();
};

void TestMainWindow::selectingAFileShowsItsFirstFrame()
{
    MainWindowFixture f;
    f.addPix(QStringLiteral("ROADS.PIX"), roadFrames());
    f.addPix(QStringLiteral("lower.pix"), {patternFrame("x.pix", 3, 3)});
    f.addPix(QStringLiteral("NOTPIX.BMP"), {patternFrame("x.pix", 3, 3)});
    MainWindow& form = f.open();
    auto* files = f.child<FileList>("File");
    QCOMPARE(files->count(), 2); // ".pix" in any case, nothing else

    f.clickFile(QStringLiteral("ROADS.PIX"));
    auto* combo = f.child<FrameCombo>("Combo1");
    // The file holds four frames, yet only the first is listed at this point.
    QCOMPARE(combo->count(), 1);
    QCOMPARE(combo->currentText(), QStringLiteral("ROAD.PIX"));
    QCOMPARE(form.currentFrame(), 0);
    QCOMPARE(f.child<StatusStrip>("Message")->lines(), QStringList{"ROAD.PIX Loaded."});
    QCOMPARE(f.child<QLabel>("IDim")->text(), QStringLiteral("Dimensions: 64x32"));
    QCOMPARE(f.tmpBmp(), expectedBmp(f, roadFrames()[0], PaletteKind::Default, 0));
    QCOMPARE(f.child<PictureBox>("PIXImage")->picture().size(), QSize(64, 32));
    QVERIFY(f.child<QPushButton>("ExportButton")->isEnabled());
    QVERIFY(f.child<QScrollBar>("GammaLevel")->isEnabled());
}

void TestMainWindow::frameListIsCompletedOnFirstUse_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("drop-down") << false;
    QTest::newRow("key in the frame list") << true;
}

void TestMainWindow::frameListIsCompletedOnFirstUse()
{
    QFETCH(bool, byKey);
    MainWindowFixture f;
    f.addPix(QStringLiteral("ROADS.PIX"), roadFrames());
    f.open();
    f.clickFile(QStringLiteral("ROADS.PIX"));
    auto* combo = f.child<FrameCombo>("Combo1");
    if (byKey) {
        // The key goes to the combo's line edit, which has the focus when a person types. End only
        // moves the cursor, so the key press itself has to complete the list, not a change of
        // text.
        QTest::keyClick(combo->lineEdit(), Qt::Key_End);
    } else {
        combo->showPopup();
        combo->hidePopup();
    }
    QStringList names;
    for (int k = 0; k < combo->count(); ++k)
        names.append(combo->itemText(k));
    // File order with the duplicate kept: a position in the list is the frame's index in the file,
    // so dropping the second ROAD.PIX would shift LAST.PIX from 3 to 2.
    QCOMPARE(names, (QStringList{"ROAD.PIX", "ODD.PIX", "ROAD.PIX", "LAST.PIX"}));
    combo->showPopup(); // a complete list is not indexed again
    combo->hidePopup();
    QCOMPARE(combo->count(), 4);
}

void TestMainWindow::choosingAnEntryShowsThatFrame()
{
    MainWindowFixture f;
    f.addPix(QStringLiteral("ROADS.PIX"), roadFrames());
    f.open();
    f.clickFile(QStringLiteral("ROADS.PIX"));
    f.chooseEntry(2); // the second frame named ROAD.PIX, not the first
    QCOMPARE(f.form().currentFrame(), 2);
    // Frames 0 and 2 print the same "ROAD.PIX Loaded.", so the size is what proves the choice went
    // by index: 20x10 here against 64x32 for frame 0.
    QCOMPARE(f.child<QLabel>("IDim")->text(), QStringLiteral("Dimensions: 20x10"));
    QCOMPARE(f.tmpBmp(), expectedBmp(f, roadFrames()[2], PaletteKind::Default, 0));
    QCOMPARE(f.child<StatusStrip>("Message")->lines(), QStringList{"ROAD.PIX Loaded."});

    // Loading frame 2 again would print the same line that is already there. With the marker
    // printed last, any further load shows, because its message would follow or replace the
    // marker.
    f.child<StatusStrip>("Message")->print(QStringLiteral("marker"));
    f.chooseEntry(2); // the frame on show: nothing happens
    QCOMPARE(f.child<StatusStrip>("Message")->lines().last(), QStringLiteral("marker"));
    f.chooseEntry(0);
    QCOMPARE(f.form().currentFrame(), 0);
    QCOMPARE(f.child<QLabel>("IDim")->text(), QStringLiteral("Dimensions: 64x32"));
}

void TestMainWindow::typedNamesTakeTheFirstMatch()
{
    MainWindowFixture f;
    f.addPix(QStringLiteral("ROADS.PIX"), roadFrames());
    f.open();
    f.clickFile(QStringLiteral("ROADS.PIX"));
    auto* combo = f.child<FrameCombo>("Combo1");
    QLineEdit* text = combo->lineEdit();
    // Selected text is replaced by the first key typed; otherwise the name would be added to the
    // ROAD.PIX already in the box.
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("LAST.PIX"));
    QTest::keyClick(text, Qt::Key_Return);
    // The list held one entry before the typing, so finding LAST.PIX at index 3 also needs the
    // list to have been completed on the way.
    QCOMPARE(f.form().currentFrame(), 3);
    QCOMPARE(f.child<StatusStrip>("Message")->lines(), QStringList{"LAST.PIX Loaded."});

    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("NOSUCH.PIX"));
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(f.form().currentFrame(), 3);
    // value(0) gives an empty string for an empty strip, so a missing message fails the check
    // instead of reading past the end of the list.
    QVERIFY(f.child<StatusStrip>("Message")->lines().value(0).contains(QLatin1String("NOSUCH.PIX")));
}

void TestMainWindow::gammaAndPaletteRenderAgain()
{
    MainWindowFixture f;
    f.addPix(QStringLiteral("ROADS.PIX"), roadFrames());
    f.open();
    f.clickFile(QStringLiteral("ROADS.PIX"));
    // Starting from frame 1 separates the two rules below: a gamma change keeps the frame, while a
    // palette change goes back to frame 0.
    f.chooseEntry(1);

    f.child<QScrollBar>("GammaLevel")->setValue(20);
    QCOMPARE(f.state().gammaValue, 20);
    QCOMPARE(f.form().currentFrame(), 1);
    QCOMPARE(f.tmpBmp(), expectedBmp(f, roadFrames()[1], PaletteKind::Default, 20));

    QTest::mouseClick(f.child<QRadioButton>("Option2"), Qt::LeftButton);
    QCOMPARE(f.state().paletteIndex, PaletteKind::Menu);
    QCOMPARE(f.form().currentFrame(), 0); // back to the first frame
    // Down from the four entries that choosing frame 1 needed: the palette change leaves the list
    // as a fresh click on the file does. The gamma of 20 stays in force, as the next check shows.
    QCOMPARE(f.child<FrameCombo>("Combo1")->count(), 1);
    QCOMPARE(f.tmpBmp(), expectedBmp(f, roadFrames()[0], PaletteKind::Menu, 20));
}

void TestMainWindow::damagedFileKeepsThePicture()
{
    MainWindowFixture f;
    f.addPix(QStringLiteral("ROADS.PIX"), roadFrames());
    test::writeFileOrFail(f.pixelmap() + QStringLiteral("BROKEN.PIX"), QByteArray(20, '\x7f'));
    f.open();
    f.clickFile(QStringLiteral("ROADS.PIX"));
    // Taken after the good file has loaded, so the last check compares with a real picture and not
    // with an empty one.
    const QImage before = f.child<PictureBox>("PIXImage")->picture();
    f.clickFile(QStringLiteral("BROKEN.PIX"));
    const QStringList lines = f.child<StatusStrip>("Message")->lines();
    // One line only: the error takes the place of "ROAD.PIX Loaded." and is not added below it. A
    // failed QCOMPARE leaves the test, so lines[0] exists in the next check.
    QCOMPARE(lines.size(), 1);
    QVERIFY(!lines[0].endsWith(QLatin1String(" Loaded.")));
    QCOMPARE(f.child<PictureBox>("PIXImage")->picture(), before);
}

void TestMainWindow::fileChangedOnDiskIsReadAgain()
{
    MainWindowFixture f;
    f.addPix(QStringLiteral("ROADS.PIX"), roadFrames());
    f.open();
    f.clickFile(QStringLiteral("ROADS.PIX"));
    f.chooseEntry(1);
    // Another program writes the frames in the opposite order.
    QList<PixFrame> reversed = roadFrames();
    std::reverse(reversed.begin(), reversed.end());
    f.addPix(QStringLiteral("ROADS.PIX"), reversed);

    // The gamma change is what makes the window go back to the file; nothing has told it that the
    // file on disk is different now.
    f.child<QScrollBar>("GammaLevel")->setValue(5);
    QCOMPARE(f.form().currentFrame(), 1);
    // The frame is kept by index, not by name. Index 1 was ODD.PIX at 13x7 and is now the 20x10
    // ROAD.PIX, since the reversed order is LAST, ROAD, ODD, ROAD.
    QCOMPARE(f.child<QLabel>("IDim")->text(), QStringLiteral("Dimensions: 20x10"));
    QCOMPARE(f.tmpBmp(), expectedBmp(f, reversed[1], PaletteKind::Default, 5));
    auto* combo = f.child<FrameCombo>("Combo1");
    QStringList names;
    for (int k = 0; k < combo->count(); ++k)
        names.append(combo->itemText(k));
    // The list was complete before the file changed, so it is filled again with all the new names
    // and does not fall back to a single entry.
    QCOMPARE(names, (QStringList{"LAST.PIX", "ROAD.PIX", "ODD.PIX", "ROAD.PIX"}));
    QCOMPARE(combo->currentIndex(), 1);
}

void TestMainWindow::commandLineFile_data()
{
    QTest::addColumn<QString>("commandLine"); // @ stands for the game's pixelmap folder
    QTest::addColumn<QString>("loaded");      // the status strip; "" when nothing was opened
    QTest::addColumn<QString>("listed");      // the file list's folder under the pixelmap folder
    // The spaces at both ends are trimmed and the name becomes ROADS.PIX. The test writes
    // roads.pix, so the file has to be found whatever its case.
    QTest::newRow("bare name gets upper case and .PIX") << "  roads " << "ROAD.PIX Loaded." << "";
    QTest::newRow("lower-case extension is not doubled") << "roads.pix" << "ROAD.PIX Loaded." << "";
    QTest::newRow("upper-case extension kept") << "ROADS.PIX" << "ROAD.PIX Loaded." << "";
    QTest::newRow("spaces only is no file") << "   " << "" << "";
    QTest::newRow("a full path opens that file as named") << "@roads.pix" << "ROAD.PIX Loaded." << "";
    QTest::newRow("a folder under the pixelmap keeps its case") << "SubDir/lower" << "SUB.PIX Loaded." << "SubDir";
    QTest::newRow("a folder typed in another case is found") << "subdir\\LOWER.pix" << "SUB.PIX Loaded." << "SubDir";
    QTest::newRow("a full folder path with a bare name") << "@SUBDIR/lower" << "SUB.PIX Loaded." << "SubDir";
    // The message shows both halves of the rule for typed paths: the folder Gone stays as typed,
    // while the file name is put in upper case and given its extension.
    QTest::newRow("a folder that is not there: said, the list stays")
        << "Gone/roads" << "File not found: @Gone/ROADS.PIX" << "";
}

void TestMainWindow::commandLineFile()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, loaded);
    QFETCH(QString, listed);
    MainWindowFixture f;
    f.addPix(QStringLiteral("roads.pix"), roadFrames()); // on disk in lower case
    QVERIFY(QDir(f.pixelmap()).mkdir(QStringLiteral("SubDir")));
    f.addPix(QStringLiteral("SubDir/lower.pix"), {patternFrame("SUB.PIX", 4, 4)});
    // Takes the text by value because replace() changes the string in place. The pixelmap path
    // ends in a separator, so "@roads.pix" becomes a full path without another slash.
    const auto expand = [&](QString text) { return text.replace(QLatin1Char('@'), f.pixelmap()); };
    f.open(expand(commandLine));
    const QStringList lines = f.child<StatusStrip>("Message")->lines();
    QCOMPARE(lines, loaded.isEmpty() ? QStringList() : QStringList{QDir::toNativeSeparators(expand(loaded))});
    QCOMPARE(f.child<QPushButton>("ExportButton")->isEnabled(), !loaded.isEmpty());
    // cleanPath drops the trailing separator that is left when `listed` is empty, as the lists
    // give their path without one.
    const QString folder = QDir::cleanPath(f.pixelmap() + listed);
    QCOMPARE(f.child<DirList>("Dir1")->path(), QDir::toNativeSeparators(folder));
    QCOMPARE(f.child<FileList>("File")->path(), QDir::toNativeSeparators(folder));
}

void TestMainWindow::unreadableDriveIsReported()
{
    // The provider belongs to the class, not to one window, and is set before the fixture exists
    // so that the window finds both drives when it fills its list.
    DriveList::setProvider([] { return QStringList{QStringLiteral("/"), QStringLiteral("/no/such/drive/")}; });
    MainWindowFixture f;
    f.open();
    auto* drive = f.child<DriveList>("Drive");
    auto* dir = f.child<DirList>("Dir1");
    const QString before = dir->path();
    drive->setCurrentIndex(1);
    // A combo box emits activated() only when a person picks an entry, not for setCurrentIndex(),
    // so the signal is sent by hand.
    emit drive->activated(1);
    // Put back before the checks: a failing QCOMPARE returns at once and would leave the made-up
    // drives in place for the tests that follow.
    DriveList::setProvider({});
    QCOMPARE(f.child<StatusStrip>("Message")->lines(), QStringList{"Error reading Drive"});
    // The folder list must not follow the drive that failed; it stays on the folder it had.
    QCOMPARE(dir->path(), before);
}

void TestMainWindow::controlsStartDisabled()
{
    MainWindowFixture f;
    MainWindow& form = f.open();
    QCOMPARE(form.windowTitle(), QStringLiteral("Quillmark - Public Beta #3"));
    // The name is passed on as the failure message, since the line number alone would not tell
    // which button was enabled.
    for (const char* name : {"ExportButton", "ExportSetButton", "RestoreButton", "ImportButton", "EditButton", "FullScreenButton", "PreviewButton"})
        QVERIFY2(!f.child<QPushButton>(name)->isEnabled(), name);
    QVERIFY(!f.child<QScrollBar>("Zoom")->isEnabled());
    QVERIFY(f.child<QPushButton>("OptionsButton")->isEnabled());
    QVERIFY(f.child<QPushButton>("LaunchButton")->isEnabled());
    QVERIFY(f.child<QRadioButton>("Option1")->isChecked());
    // Compared as QDir objects, so separators and a trailing slash make no difference.
    QCOMPARE(QDir(f.child<DirList>("Dir1")->path()), QDir(f.pixelmap()));
}

// A game folder stored relative to the program's own folder, the base Change
// Dir uses too: started from another folder, the file list, the palettes and
// the launch still find the game there.
void TestMainWindow::relativeGameFolderStaysTheSame()
{
    MainWindowFixture f;
    f.addPix(QStringLiteral("ROADS.PIX"), roadFrames());
    const QFileInfo game(QDir::cleanPath(f.gameDir()));
    // Written before open(), because the window has to read the game folder from this file as it
    // starts.
    QVERIFY(writeConfigDefaults(f.appDir() + QStringLiteral("QUILLMRK.CFG"), QDir(f.appDir()).relativeFilePath(game.filePath())).ok());
    const QString previous = QDir::currentPath();
    // A level deeper than the program's folder, where that path leads elsewhere.
    QVERIFY(QDir::setCurrent(f.gameDir() + QStringLiteral("data")));
    f.open(QStringLiteral("roads"));
    // Noted before the old folder is put back, and put back before the checks, so that a failed
    // check cannot leave later tests running in the wrong folder.
    const QString current = QDir::currentPath();
    QDir::setCurrent(previous);

    // Opening the window has moved the current folder to the program's own. Canonical paths are
    // compared because a temporary folder may be reached through a symbolic link.
    QCOMPARE(QFileInfo(current).canonicalFilePath(), QFileInfo(f.appDir()).canonicalFilePath());
    QCOMPARE(f.state().carmaDir(), QDir::toNativeSeparators(f.gameDir()));
    QCOMPARE(f.child<DirList>("Dir1")->path(), QDir::toNativeSeparators(QDir::cleanPath(f.pixelmap())));
    QCOMPARE(f.child<StatusStrip>("Message")->lines(), QStringList{"ROAD.PIX Loaded."});
    // Matching bytes show that the palette file, too, was found through the relative path.
    QCOMPARE(f.tmpBmp(), expectedBmp(f, roadFrames()[0], PaletteKind::Default, 0));
}

void TestMainWindow::droppedFileOpens()
{
    MainWindowFixture f;
    MainWindow& form = f.open();
    QTemporaryDir elsewhere;
    const QString path = elsewhere.filePath(QStringLiteral("dropped.pix"));
    test::writeFileOrFail(path, encodePix(roadFrames()));
    QMimeData data;
    // A mixed drop: the PIX file among the URLs is enough for the window to accept it, and the
    // text file beside it does not get in the way.
    data.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("other.txt")))});
    // The events keep only a pointer to `data`, which must outlive them. sendEvent() delivers at
    // once, so the answer can be read on the next line.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    // The file lies outside the game folder, so opening it has to take the folder list along.
    QCOMPARE(QDir(f.child<DirList>("Dir1")->path()), QDir(elsewhere.path()));
    QCOMPARE(form.currentPixPath(), QDir::toNativeSeparators(path));
    QCOMPARE(f.child<StatusStrip>("Message")->lines(), QStringList{"ROAD.PIX Loaded."});

    QMimeData text;
    text.setUrls({QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("other.txt")))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that an accepted event could only be the window's doing.
    refused.setAccepted(false);
    QApplication::sendEvent(&form, &refused);
    QVERIFY(!refused.isAccepted());
}

void TestMainWindow::resizeRules_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("large") << QSize(1200, 800);
    QTest::newRow("design size") << QSize(632, 407);
    // Narrower than the 280 pixels kept at the right, so the container starts at x = 60 - 280 =
    // -220. Its height is 40 - 13 = 27, which puts the message at 27 - 17 - 4 = 6.
    QTest::newRow("very small") << QSize(60, 40);
}

void TestMainWindow::resizeRules()
{
    QFETCH(QSize, size);
    MainWindowFixture f;
    f.addPix(QStringLiteral("ONE.PIX"), {patternFrame("ONE.PIX", 300, 300)});
    MainWindow& form = f.open();
    f.clickFile(QStringLiteral("ONE.PIX"));
    form.resize(size);
    // Also shows that no minimum size held the window back, which the very small row depends on.
    QCOMPARE(f.child<QWidget>("Border1")->size(), size);
    auto* container = f.child<QGroupBox>("Container");
    // The container keeps its distance from the right edge: 1200 wide gives x = 920, and the
    // design size of 632 gives 352.
    QCOMPARE(container->x(), size.width() - 280);
    QCOMPARE(container->height(), std::max(0, size.height() - 13));
    auto* message = f.child<StatusStrip>("Message");
    // Placed from the container's bottom edge: at a height of 800 the container is 787 high and
    // the message is at y = 766.
    QCOMPARE(message->y(), container->height() - 17 - 4);
    auto* launch = f.child<QPushButton>("LaunchButton");
    // The launch button hangs on the message's position, 2 pixels above it, so the two move
    // together when the height changes.
    QCOMPARE(launch->y(), message->y() - launch->height() - 2);
    // Resizing neither clears the message nor adds a second one.
    QCOMPARE(f.child<StatusStrip>("Message")->lines(), QStringList{"ONE.PIX Loaded."});
}

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
