/*
 * Tests the view's context menu, whose items add, rename, remove and move frames or make a new PIX
 * file from pictures. A test first schedules what to do in the modal windows to come, then picks
 * the item with choose(), and last compares the file on disk, its backup and the widgets with what
 * it expects. The scheduling has to come first because a modal window may hold up the click that
 * opens it. Where one window leads to another, each step schedules the next before pressing its
 * own button. init() gives each run a fresh three-frame file with the middle frame on show.
 */
#include "MainWindowFixture.h"
#include "ModalDriver.h"

#include "core/pix/PixLayout.h"
#include "ui/common/PictureBox.h"
#include "ui/main/FrameCombo.h"
#include "ui/main/StatusStrip.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

// The file as its frames: names and pixels, in order.
QList<PixFrame> framesOf(const QString& pix)
{
    // Read from disk, not from the window, so the tests see what was really saved.
    const QByteArray file = readFileOrFail(pix);
    QList<PixFrame> frames;
    for (const FrameLocation& frame : indexFrames(file).frames)
        frames.append({frame.name, readFramePixels(file, frame)});
    return frames;
}

QStringList namesOf(const QList<PixFrame>& frames)
{
    QStringList names;
    for (const PixFrame& frame : frames)
        names.append(QString::fromLatin1(frame.name));
    return names;
}

// An indexed PNG in the game's colours, as a paint program in indexed mode saves it.
void writePicture(const QString& path, const IndexedImage& image, const Palette& game)
{
    QImage picture(image.width, image.height, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours.append(game.argb(i));
    // The colour table comes before the pixels, because setPixel on an indexed image refuses an
    // index the table does not hold.
    picture.setColorTable(colours);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            picture.setPixel(x, y, quint8(image.pixels[y * image.width + x]));
    QVERIFY(picture.save(path, "PNG"));
}

// A typed answer in the chooser or the name box, then Ok; `then` is
// scheduled for the window the answer opens.
void answerChooser(const QString& typed, std::function<void(QWidget*)> then = {})
{
    onNextModal([typed, then](QWidget* window) {
        // The follow-up is scheduled before the Ok click, which may open the next window and not
        // return until that one is closed.
        if (then)
            onNextModal(then);
        window->findChild<QLineEdit*>(QStringLiteral("FileName"))->setText(typed);
        clickButton(window, "OkButton");
    });
}

void typeName(QWidget* window, const QString& name)
{
    // Shows that the scheduled step met the window it was meant for and not some other modal one.
    QCOMPARE(window->objectName(), QStringLiteral("FrameNameDialog"));
    auto* edit = window->findChild<QLineEdit*>();
    QVERIFY(edit);
    // Whatever the box already holds is selected, so the typed name replaces it and is not added
    // to it.
    edit->selectAll();
    QTest::keyClicks(edit, name);
    QTest::mouseClick(window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

} // namespace

// The picture folder is shared by the runs, and a run that writes the same picture name again
// replaces the earlier file; the window and its game folder are made anew.
class TestFrameItems : public QObject {
    Q_OBJECT

private slots:
    void init();
    void eachItemChangesOnlyItsFrame_data();
    void eachItemChangesOnlyItsFrame();
    void renameToItsOwnNameChangesNothing();
    void aNameTakenInAnyCaseIsRefused_data();
    void aNameTakenInAnyCaseIsRefused();
    void itemsThatCannotApplyAreGrey_data();
    void itemsThatCannotApplyAreGrey();
    void newPixFileFromPictures();

private:
    QMenu* popUp();
    void choose(const char* item);

    std::unique_ptr<MainWindowFixture> m_f;
    QTemporaryDir m_pictures;
    QString m_pix;
    QList<PixFrame> m_frames;
};

void TestFrameItems::init()
{
    m_f = std::make_unique<MainWindowFixture>();
    m_frames = {patternFrame("FIRST.PIX", 5, 3, 1), patternFrame("MIDDLE.PIX", 6, 4, 2), patternFrame("LAST.PIX", 4, 2, 3)};
    m_f->addPix(QStringLiteral("THREE.PIX"), m_frames);
    m_pix = m_f->pixelmap() + QStringLiteral("THREE.PIX");
    m_f->open();
    m_f->clickFile(QStringLiteral("THREE.PIX"));
    // The middle frame can move both ways and be removed, so each of the menu's frame items has
    // something to do.
    m_f->chooseEntry(1);
}

// Opens the menu with a real right click and gives null if it does not become visible in time, so
// callers check the result before using it.
QMenu* TestFrameItems::popUp()
{
    QTest::mouseClick(m_f->child<StretchImage>("StretchImage"), Qt::RightButton, {}, QPoint(2, 2));
    auto* menu = m_f->child<QMenu>("ImageOps");
    return QTest::qWaitFor([menu] { return menu->isVisible(); }) ? menu : nullptr;
}

// Clicks the item where the menu draws it, after checking that it is enabled. Windows the item
// opens may run inside this call, so their answers have to be scheduled beforehand.
void TestFrameItems::choose(const char* item)
{
    QMenu* menu = popUp();
    QVERIFY(menu);
    QAction* action = menu->findChild<QAction*>(QLatin1String(item));
    QVERIFY(action && action->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

void TestFrameItems::eachItemChangesOnlyItsFrame_data()
{
    // Frames are counted from 0 in the shown column but from 1 in the status text: moving
    // MIDDLE.PIX down takes it from 1 to 2, reported as place 3. After a removal the same number
    // stands for the next frame, here LAST.PIX.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("names"); // the file's frames afterwards
    QTest::addColumn<int>("shown");         // the frame on show afterwards
    QTest::addColumn<QString>("said");      // in the status strip
    QTest::newRow("Add Frame after the frame on show")
        << "AddFrameItem" << QStringList{"FIRST.PIX", "MIDDLE.PIX", "ADDED.PIX", "LAST.PIX"} << 2 << "ADDED.PIX added.";
    QTest::newRow("Rename Frame") << "RenameFrameItem" << QStringList{"FIRST.PIX", "NEWNAME.PIX", "LAST.PIX"} << 1
                                  << "MIDDLE.PIX renamed NEWNAME.PIX.";
    QTest::newRow("Remove Frame") << "RemoveFrameItem" << QStringList{"FIRST.PIX", "LAST.PIX"} << 1 << "MIDDLE.PIX removed.";
    QTest::newRow("Move Frame Up") << "MoveFrameUpItem" << QStringList{"MIDDLE.PIX", "FIRST.PIX", "LAST.PIX"} << 0
                                   << "MIDDLE.PIX moved to place 1.";
    QTest::newRow("Move Frame Down") << "MoveFrameDownItem" << QStringList{"FIRST.PIX", "LAST.PIX", "MIDDLE.PIX"} << 2
                                     << "MIDDLE.PIX moved to place 3.";
}

// Checked by frame: each frame the item does not name keeps its pixels, the
// named one is where the item puts it, and the list and view follow.
void TestFrameItems::eachItemChangesOnlyItsFrame()
{
    QFETCH(QString, item);
    QFETCH(QStringList, names);
    QFETCH(int, shown);
    QFETCH(QString, said);
    const IndexedImage added = patternImage(7, 5, 11);
    SeenMessage seen;
    if (item == QLatin1String("AddFrameItem")) {
        const QString png = m_pictures.filePath(QStringLiteral("added.png"));
        writePicture(png, added, m_f->state().exportPalette());
        // Two windows in a row: the chooser takes the picture's path, and its Ok leads to the name
        // box, which gets ADDED.PIX.
        answerChooser(png, [](QWidget* window) { typeName(window, QStringLiteral("ADDED.PIX")); });
    } else if (item == QLatin1String("RenameFrameItem")) {
        onNextModal([](QWidget* window) { typeName(window, QStringLiteral("NEWNAME.PIX")); });
    } else if (item == QLatin1String("RemoveFrameItem")) {
        answerNextMessage(QMessageBox::Yes, &seen);
    }
    choose(item.toLatin1().constData());
    // Polled, since the file may be written after the click has returned. The names and their
    // order settle first, then the pixels are read once.
    QTRY_COMPARE(namesOf(framesOf(m_pix)), names);
    const QList<PixFrame> after = framesOf(m_pix);
    for (const PixFrame& frame : after) {
        // Frames are matched by name, not by place, because the items shift places. NEWNAME.PIX is
        // held against the old MIDDLE.PIX. A name that comes from nowhere keeps the empty image as
        // its expectation and so fails on the width.
        IndexedImage expected = frame.name == "ADDED.PIX" ? added : IndexedImage{};
        for (const PixFrame& before : m_frames) {
            if (before.name == frame.name || (frame.name == "NEWNAME.PIX" && before.name == "MIDDLE.PIX"))
                expected = before.image;
        }
        QCOMPARE(frame.image.width, expected.width);
        QCOMPARE(frame.image.pixels, expected.pixels);
    }
    if (item == QLatin1String("RemoveFrameItem"))
        QCOMPARE(seen.text, QStringLiteral("Remove the frame MIDDLE.PIX from THREE.PIX?\n\nThe file's backup keeps it."));
    // The backup has to equal the whole file as addPix() wrote it, before the item changed
    // anything.
    QCOMPARE(readFileOrFail(m_f->pixelmap() + QStringLiteral("THREE.BAK")), encodePix(m_frames));
    auto* combo = m_f->child<FrameCombo>("Combo1");
    QStringList listed;
    for (int i = 0; i < combo->count(); ++i)
        listed.append(combo->itemText(i));
    QCOMPARE(listed, names);
    QCOMPARE(m_f->form().currentFrame(), shown);
    QCOMPARE(combo->currentText(), names[shown]);
    // The widths 5, 6, 4 and the added 7 all differ, so the width alone tells which frame is on
    // show.
    QCOMPARE(m_f->child<PictureBox>("PIXImage")->picture().width(), after[shown].image.width);
    QCOMPARE(m_f->child<StatusStrip>("Message")->lines(), QStringList{said});
}

// The frame's own name, in its own case: nothing to write, so no backup either.
void TestFrameItems::renameToItsOwnNameChangesNothing()
{
    const QByteArray before = readFileOrFail(m_pix);
    onNextModal([](QWidget* window) { typeName(window, QStringLiteral("MIDDLE.PIX")); });
    choose("RenameFrameItem");
    // The name box has to be gone before the file is compared, or a write that came with its
    // closing could be missed.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(readFileOrFail(m_pix), before);
    // In the test above a change leaves a backup, so its absence here is a second sign that
    // nothing was written.
    QVERIFY(!QFileInfo::exists(m_f->pixelmap() + QStringLiteral("THREE.BAK")));
}

void TestFrameItems::aNameTakenInAnyCaseIsRefused_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("typed");
    // The first two rows differ from an existing name in case alone: first.pix meets FIRST.PIX and
    // Last.Pix meets LAST.PIX. The third clashes with no frame and is refused for its 19
    // characters.
    QTest::newRow("rename to another frame's name in small letters") << "RenameFrameItem" << "first.pix";
    QTest::newRow("add under another frame's name") << "AddFrameItem" << "Last.Pix";
    QTest::newRow("rename to a name too long for the game") << "RenameFrameItem" << "MUCHTOOLONGNAME.PIX";
}

void TestFrameItems::aNameTakenInAnyCaseIsRefused()
{
    QFETCH(QString, item);
    QFETCH(QString, typed);
    const QByteArray before = readFileOrFail(m_pix);
    SeenMessage seen;
    const auto name = [typed, &seen](QWidget* window) {
        // The refusal is expected while the name box is being answered, so its Ok is scheduled
        // before the name is typed. When adding, the message is the third window, after the
        // chooser and the name box.
        answerNextMessage(QMessageBox::Ok, &seen);
        typeName(window, typed);
    };
    if (item == QLatin1String("AddFrameItem")) {
        const QString png = m_pictures.filePath(QStringLiteral("added.png"));
        writePicture(png, patternImage(3, 3, 4), m_f->state().exportPalette());
        answerChooser(png, name);
    } else {
        onNextModal(name);
    }
    choose(item.toLatin1().constData());
    QTRY_VERIFY(seen.shown);
    // The icon tells a refusal from an ordinary question, and the unchanged bytes and missing
    // backup show that it came before any write.
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(readFileOrFail(m_pix), before);
    QVERIFY(!QFileInfo::exists(m_f->pixelmap() + QStringLiteral("THREE.BAK")));
}

void TestFrameItems::itemsThatCannotApplyAreGrey_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("down");
    QTest::newRow("first frame") << 0 << false << true;
    QTest::newRow("middle frame") << 1 << true << true;
    QTest::newRow("last frame") << 2 << true << false;
}

void TestFrameItems::itemsThatCannotApplyAreGrey()
{
    QFETCH(int, frame);
    QFETCH(bool, up);
    QFETCH(bool, down);
    // Picked anew even for the middle row, where init() has already chosen the same frame.
    m_f->chooseEntry(frame);
    QMenu* menu = popUp();
    QVERIFY(menu);
    QCOMPARE(menu->findChild<QAction*>(QStringLiteral("MoveFrameUpItem"))->isEnabled(), up);
    QCOMPARE(menu->findChild<QAction*>(QStringLiteral("MoveFrameDownItem"))->isEnabled(), down);
    QVERIFY(menu->findChild<QAction*>(QStringLiteral("RemoveFrameItem"))->isEnabled());
    // An open menu takes the mouse, so it is closed before the next click on the file list.
    menu->close();
    // A file of one frame keeps it.
    m_f->addPix(QStringLiteral("ONE.PIX"), {patternFrame("ONLY.PIX", 2, 2)});
    m_f->clickFile(QStringLiteral("ONE.PIX"));
    // The menu is opened again, so the items are read in the state they have for the file now on
    // show.
    menu = popUp();
    QVERIFY(menu);
    QVERIFY(!menu->findChild<QAction*>(QStringLiteral("RemoveFrameItem"))->isEnabled());
    menu->close();
}

// Two pictures in, a new file out, named after them, opened in the window.
void TestFrameItems::newPixFileFromPictures()
{
    const Palette& game = m_f->state().exportPalette();
    const IndexedImage one = patternImage(4, 3, 5);
    const IndexedImage two = patternImage(2, 6, 6);
    writePicture(m_pictures.filePath(QStringLiteral("road.png")), one, game);
    writePicture(m_pictures.filePath(QStringLiteral("kerb.png")), two, game);
    const QString out = m_f->pixelmap() + QStringLiteral("MINE.PIX");
    // Both paths go into the one name box, each in quotes with a space between, so a path that
    // itself holds spaces stays whole.
    answerChooser(QStringLiteral("\"%1\" \"%2\"").arg(m_pictures.filePath(QStringLiteral("road.png")), m_pictures.filePath(QStringLiteral("kerb.png"))),
                  [out](QWidget* window) {
        QCOMPARE(window->objectName(), QStringLiteral("NewPixChooser"));
        // A bare name is enough: MINE is expected to arrive as MINE.PIX in the pixelmap folder, so
        // the folder and the extension are filled in.
        window->findChild<QLineEdit*>(QStringLiteral("FileName"))->setText(QStringLiteral("MINE"));
        clickButton(window, "OkButton");
    });
    choose("NewPixItem");
    QTRY_VERIFY(QFileInfo::exists(out));
    const QList<PixFrame> frames = framesOf(out);
    // Each name is the picture's base name in capitals with .PIX, so road.png gives ROAD.PIX. The
    // order is the one typed, since sorting by name would put KERB.PIX first.
    QCOMPARE(namesOf(frames), (QStringList{"ROAD.PIX", "KERB.PIX"}));
    QCOMPARE(frames[0].image.pixels, one.pixels);
    QCOMPARE(frames[1].image.pixels, two.pixels);
    // Both pictures hold 12 pixels, 4 x 3 and 2 x 6, so the byte count cannot show a wrong shape
    // and the width is checked as well.
    QCOMPARE(frames[1].image.width, 2);
    QCOMPARE(m_f->form().currentPixPath(), QDir::toNativeSeparators(out));
    // The file that was open when the item was chosen has to come through unchanged.
    QCOMPARE(readFileOrFail(m_pix), encodePix(m_frames));
}

QTEST_MAIN(TestFrameItems)
#include "tst_frameitems.moc"
