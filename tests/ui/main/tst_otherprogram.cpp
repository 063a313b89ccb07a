#include "MainWindowFixture.h"
#include "ModalDriver.h"

#include "core/exchange/PixRewrite.h"
#include "core/pix/PixLayout.h"
#include "ui/common/PictureBox.h"
#include "ui/main/OtherProgramEdit.h"
#include "ui/main/StatusStrip.h"
#include "support/Fixtures.h"
#include "support/StandInSteps.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

// The frame's pixels as the file holds them now.
IndexedImage framePixels(const QString& pix, int k)
{
    const QByteArray file = readFileOrFail(pix);
    const FrameIndex index = indexFrames(file);
    if (k >= int(index.frames.size()))
        return {};
    return readFramePixels(file, index.frames[k]);
}

IndexedImage withRow(IndexedImage image, int row, char index)
{
    for (int x = 0; x < image.width; ++x)
        image.pixels[row * image.width + x] = index;
    return image;
}

// What the stand-in paint program does in each mode, each save by a
// temporary name renamed over the picture:
//   paint  row 0 to index 7, save; two seconds later row 1 to index 9, save
//   shift  row 0 to index 7 and every palette entry moved down by one, save
//   wider  two columns of index 5 added on the right, save
//   late   as paint's first save, after three seconds
//   broken a file that is no picture at all, saved the same way
QStringList standInSteps(const QString& mode)
{
    if (mode == QLatin1String("broken"))
        return {QStringLiteral("wait"), QStringLiteral("800"), QStringLiteral("write"), QStringLiteral("GIF89a and then nothing a paint program would read")};
    const char* steps = mode == QLatin1String("paint") ? "wait 800 row 0 7 save wait 2000 row 1 9 save"
        : mode == QLatin1String("shift")               ? "wait 800 row 0 7 shift save"
        : mode == QLatin1String("wider")               ? "wait 800 row 0 7 widen 2 5 save"
                                                       : "wait 3000 row 0 7 save"; // late
    return QString::fromLatin1(steps).split(QLatin1Char(' '));
}

QMenu* popUp(MainWindowFixture& f)
{
    QTest::mouseClick(f.child<StretchImage>("StretchImage"), Qt::RightButton, {}, QPoint(2, 2));
    auto* menu = f.child<QMenu>("ImageOps");
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
        return nullptr;
    return menu;
}

// The item as a person picks it: the pop-up menu, then a click on the item.
QString chooseItem(MainWindowFixture& f)
{
    QMenu* menu = popUp(f);
    if (!menu)
        return {};
    QAction* item = menu->findChild<QAction*>(QStringLiteral("OtherProgramItem"));
    const QString caption = item->text();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return caption;
}

} // namespace

class TestOtherProgram : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everySaveComesBackIntoTheFrame();
    void otherColoursReachTheQuestion_data();
    void otherColoursReachTheQuestion();
    void anotherSizeAsksToResize_data();
    void anotherSizeAsksToResize();
    void theLoopStops_data();
    void theLoopStops();
    void aFrameChangedMeanwhileIsNotOverwrittenUnasked_data();
    void aFrameChangedMeanwhileIsNotOverwrittenUnasked();
    void aProgramThatCannotStartSaysSo();
    void aPictureThatCannotGoInSaysWhy();

private:
    // Points the setting at the stand-in editor in `mode` and starts the edit of frame 1.
    void startEditing(const QString& mode);
    int saves() const;
    bool waitForSaves(int count) const;

    QTemporaryDir m_cache;
    QTemporaryDir m_tools;
    std::unique_ptr<MainWindowFixture> m_f;
    QString m_pix;
    QList<PixFrame> m_frames;
};

void TestOtherProgram::initTestCase()
{
    // The work folder goes under the cache location; a test's own, not the user's.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
}

void TestOtherProgram::init()
{
    m_f = std::make_unique<MainWindowFixture>();
    m_frames = {patternFrame("FIRST.PIX", 5, 3, 1), patternFrame("EDITED.PIX", 6, 4, 2), patternFrame("LAST.PIX", 4, 2, 3)};
    m_f->addPix(QStringLiteral("THREE.PIX"), m_frames);
    m_pix = m_f->pixelmap() + QStringLiteral("THREE.PIX");
    m_f->open();
    m_f->clickFile(QStringLiteral("THREE.PIX"));
    m_f->chooseEntry(1);
    QFile::remove(m_tools.filePath(QStringLiteral("saves.log")));
    m_f->form().findChild<OtherProgramEdit*>()->setSettleTime(150);
}

void TestOtherProgram::cleanup()
{
    // Whatever the stand-in still means to save lands after the edit stopped.
    m_f.reset();
}

void TestOtherProgram::startEditing(const QString& mode)
{
    setStandInSteps(QStringList{QStringLiteral("log"), m_tools.filePath(QStringLiteral("saves.log"))} + standInSteps(mode));
    m_f->state().settings.pictureEditor = QStringLiteral(QUILLMARK_STANDIN_PATH);
    QCOMPARE(chooseItem(*m_f), QStringLiteral("Edit in Other Program..."));
}

int TestOtherProgram::saves() const
{
    QFile log(m_tools.filePath(QStringLiteral("saves.log")));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return int(log.readAll().count('\n'));
}

bool TestOtherProgram::waitForSaves(int count) const
{
    return QTest::qWaitFor([&] { return saves() >= count; }, 10000);
}

// Saved twice by temporary name and rename: each save is in the frame, the
// view and the strip say so, and the other frames keep every byte.
void TestOtherProgram::everySaveComesBackIntoTheFrame()
{
    startEditing(QStringLiteral("paint"));
    const IndexedImage first = withRow(m_frames[1].image, 0, 7);
    QTRY_COMPARE_WITH_TIMEOUT(framePixels(m_pix, 1).pixels, first.pixels, 10000);
    QCOMPARE(saves(), 1);
    QTRY_COMPARE(m_f->child<StatusStrip>("Message")->lines(), QStringList{QStringLiteral("EDITED.PIX taken back from the other program.")});
    QCOMPARE(m_f->child<PictureBox>("PIXImage")->picture().pixelIndex(3, 0), 7);
    QTRY_COMPARE_WITH_TIMEOUT(framePixels(m_pix, 1).pixels, withRow(first, 1, 9).pixels, 10000);
    QTRY_COMPARE(m_f->child<PictureBox>("PIXImage")->picture().pixelIndex(3, 1), 9);
    QList<PixFrame> expected = m_frames;
    expected[1].image = withRow(first, 1, 9);
    QCOMPARE(readFileOrFail(m_pix), encodePix(expected));
    // Backed up at the first change, as every change is: the file as it was.
    QCOMPARE(readFileOrFail(m_f->pixelmap() + QStringLiteral("THREE.BAK")), encodePix(m_frames));
}

void TestOtherProgram::otherColoursReachTheQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("outcome"); // matched, own indices, unchanged
    QTest::newRow("Yes takes the match") << int(QMessageBox::Yes) << "matched";
    QTest::newRow("No keeps the picture's indices") << int(QMessageBox::No) << "own indices";
    QTest::newRow("Cancel writes nothing") << int(QMessageBox::Cancel) << "unchanged";
}

// Its palette moved by one entry: every colour is still one of the game's,
// at the next index, which only the match gives back.
void TestOtherProgram::otherColoursReachTheQuestion()
{
    QFETCH(int, answer);
    QFETCH(QString, outcome);
    SeenMessage seen;
    answerNextMessage(QMessageBox::StandardButton(answer), &seen);
    startEditing(QStringLiteral("shift"));
    QVERIFY(waitForSaves(1));
    QTRY_VERIFY_WITH_TIMEOUT(seen.shown, 10000);
    QVERIFY2(seen.text.startsWith(QStringLiteral("The picture's palette is not the game's.")), qPrintable(seen.text));
    QCOMPARE(seen.icon, QMessageBox::Question);
    const IndexedImage painted = withRow(m_frames[1].image, 0, 7);
    const IndexedImage now = framePixels(m_pix, 1);
    if (outcome == QLatin1String("unchanged")) {
        QCOMPARE(readFileOrFail(m_pix), encodePix(m_frames));
    } else if (outcome == QLatin1String("own indices")) {
        QCOMPARE(now.pixels, painted.pixels);
    } else {
        const Palette& game = m_f->state().exportPalette();
        for (qsizetype i = 0; i < painted.pixels.size(); ++i)
            QCOMPARE(game.colour(quint8(now.pixels[i])), game.colour((quint8(painted.pixels[i]) + 1) % 256));
        QVERIFY(now.pixels != painted.pixels);
    }
    QCOMPARE(framePixels(m_pix, 0).pixels, m_frames[0].image.pixels);
    QCOMPARE(framePixels(m_pix, 2).pixels, m_frames[2].image.pixels);
}

void TestOtherProgram::anotherSizeAsksToResize_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes: the frame takes the picture's size") << true;
    QTest::newRow("No: nothing changes") << false;
}

void TestOtherProgram::anotherSizeAsksToResize()
{
    QFETCH(bool, yes);
    SeenMessage seen;
    answerNextMessage(yes ? QMessageBox::Yes : QMessageBox::No, &seen);
    startEditing(QStringLiteral("wider"));
    QVERIFY(waitForSaves(1));
    QTRY_VERIFY_WITH_TIMEOUT(seen.shown, 10000);
    QCOMPARE(seen.text, QStringLiteral("The picture is 8 x 4 and the frame is 6 x 4.\n\nResize the frame to the picture's size?"));
    QList<PixFrame> expected = m_frames;
    if (yes) {
        IndexedImage wider{8, 4, {}};
        const IndexedImage painted = withRow(m_frames[1].image, 0, 7);
        for (int y = 0; y < 4; ++y)
            wider.pixels += painted.pixels.mid(y * 6, 6) + QByteArray(2, 5);
        QTRY_COMPARE(framePixels(m_pix, 1).pixels, wider.pixels);
        QCOMPARE(framePixels(m_pix, 1).width, 8);
        QCOMPARE(framePixels(m_pix, 0).pixels, m_frames[0].image.pixels);
        QCOMPARE(framePixels(m_pix, 2).pixels, m_frames[2].image.pixels);
        QTRY_COMPARE(m_f->child<PictureBox>("PIXImage")->picture().width(), 8);
    } else {
        QTest::qWait(500);
        QCOMPARE(readFileOrFail(m_pix), encodePix(m_frames));
    }
}

void TestOtherProgram::theLoopStops_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the item chosen again") << "again";
    QTest::newRow("another frame chosen") << "frame";
    QTest::newRow("another file chosen") << "file";
    QTest::newRow("the window closed") << "close";
}

// The stand-in saves three seconds after it opened: by then the edit has
// stopped, and nothing of its save reaches the file.
void TestOtherProgram::theLoopStops()
{
    QFETCH(QString, how);
    m_f->addPix(QStringLiteral("OTHER.PIX"), {patternFrame("OTHER.PIX", 3, 3, 9)});
    startEditing(QStringLiteral("late"));
    auto* edit = m_f->form().findChild<OtherProgramEdit*>();
    QVERIFY(edit->active());
    if (how == QLatin1String("again"))
        QCOMPARE(chooseItem(*m_f), QStringLiteral("Stop Editing EDITED.PIX"));
    else if (how == QLatin1String("frame"))
        m_f->chooseEntry(2);
    else if (how == QLatin1String("file"))
        m_f->clickFile(QStringLiteral("OTHER.PIX"));
    if (how == QLatin1String("close")) {
        // The About window comes first, as the stored setting asks.
        onNextModal([](QWidget* about) { qobject_cast<QDialog*>(about)->reject(); });
        QVERIFY(m_f->form().close());
    }
    QVERIFY(!edit->active());
    QVERIFY(waitForSaves(1));
    QTest::qWait(600);
    QCOMPARE(readFileOrFail(m_pix), encodePix(m_frames));
    if (how == QLatin1String("again")) {
        QMenu* menu = popUp(*m_f);
        QVERIFY(menu);
        QCOMPARE(menu->findChild<QAction*>(QStringLiteral("OtherProgramItem"))->text(), QStringLiteral("Edit in Other Program..."));
        menu->close();
    }
}

void TestOtherProgram::aFrameChangedMeanwhileIsNotOverwrittenUnasked_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("No keeps the other program's change") << false;
    QTest::newRow("Yes writes the picture over it") << true;
}

void TestOtherProgram::aFrameChangedMeanwhileIsNotOverwrittenUnasked()
{
    QFETCH(bool, overwrite);
    startEditing(QStringLiteral("late"));
    const IndexedImage meanwhile = withRow(m_frames[1].image, 3, 1);
    QVERIFY(rewriteFramePixels(m_pix, 1, meanwhile));
    SeenMessage seen;
    answerNextMessage(overwrite ? QMessageBox::Yes : QMessageBox::No, &seen);
    QVERIFY(waitForSaves(1));
    QTRY_VERIFY_WITH_TIMEOUT(seen.shown, 10000);
    QVERIFY2(seen.text.startsWith(QStringLiteral("The frame EDITED.PIX was changed by another program")), qPrintable(seen.text));
    const IndexedImage expected = overwrite ? withRow(m_frames[1].image, 0, 7) : meanwhile;
    QTRY_COMPARE(framePixels(m_pix, 1).pixels, expected.pixels);
    QTest::qWait(300);
    QCOMPARE(framePixels(m_pix, 1).pixels, expected.pixels);
}

void TestOtherProgram::aProgramThatCannotStartSaysSo()
{
    m_f->state().settings.pictureEditor = m_tools.filePath(QStringLiteral("no-such-editor"));
    SeenMessage seen;
    answerNextMessage(QMessageBox::Ok, &seen);
    QCOMPARE(chooseItem(*m_f), QStringLiteral("Edit in Other Program..."));
    QTRY_VERIFY(seen.shown);
    QVERIFY2(seen.text.startsWith(QStringLiteral("The picture editor ")), qPrintable(seen.text));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QVERIFY(!m_f->form().findChild<OtherProgramEdit*>()->active());
}

// Saved as something that is no picture: refused with the reason, nothing
// written, and the loop goes on for the next save.
void TestOtherProgram::aPictureThatCannotGoInSaysWhy()
{
    SeenMessage seen;
    answerNextMessage(QMessageBox::Ok, &seen);
    startEditing(QStringLiteral("broken"));
    QVERIFY(waitForSaves(1));
    QTRY_VERIFY_WITH_TIMEOUT(seen.shown, 10000);
    QVERIFY2(seen.text.startsWith(QStringLiteral("The picture was not taken back into EDITED.PIX:\n\n")), qPrintable(seen.text));
    QVERIFY(seen.text.size() > QStringLiteral("The picture was not taken back into EDITED.PIX:\n\n").size());
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(readFileOrFail(m_pix), encodePix(m_frames));
    QVERIFY(!QFileInfo::exists(m_f->pixelmap() + QStringLiteral("THREE.BAK")));
    QVERIFY(m_f->form().findChild<OtherProgramEdit*>()->active());
}

QTEST_MAIN(TestOtherProgram)
#include "tst_otherprogram.moc"
