/*
 * Checks what saving puts into a PIX file on disk, byte for byte. Each test writes a PixFile,
 * opens one of its frames in an EditorHarness, edits it, queues the answers to the save's boxes
 * and saves by menu or Ctrl+S. The file is then compared with a known set of bytes in which only
 * that frame's pixels are replaced. Later tests change the file behind the open editor, so there
 * the comparison starts from the bytes read after that change and not from PixFile::original().
 */
#include "EditorFixture.h"

#include "ui/editor/EditorWidgets.h"
#include "ui/editor/ImageOps.h"
#include "core/exchange/PixRewrite.h"
#include "core/pix/PixLayout.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

using Button = QMessageBox::StandardButton;

// The first rewrites one frame's pixels in the existing file. The second puts a new file in place
// in which two frames of equal name and size have changed places, so that only their pixels tell
// them apart.
enum class OtherChange { PixelsRewritten, SameNamesSwapped };

// Entries that the gamma makes equal on screen: 30 and 40 are both white
// from gamma 15 on, as is 255; entry 200 has entry 3's colour at every gamma.
QByteArray lookalikeTable()
{
    QByteArray table = distinctColourTable();
    // 240 + 15 and 250 + 5 both reach 255, so at gamma 25 or 50 entries 30, 40 and 255 look the
    // same, while at gamma 0 they differ.
    table.replace(4 * 30, 4, QByteArray("\xF0\xF0\xF0\x00", 4));
    table.replace(4 * 40, 4, QByteArray("\xFA\xFA\xFA\x00", 4));
    // No colour lookup can tell entry 200 from entry 3, so a save that went from colours back to
    // indices would mix them up even at gamma 0.
    table.replace(4 * 200, 4, table.mid(4 * 3, 4));
    return table;
}

// A frame made of the look-alike entries and a few others.
IndexedImage lookalikeFrame()
{
    IndexedImage image = blankIndices(16, 8, 40);
    const char others[] = {30, 3, char(200), char(255), 0, 9};
    // Each third pixel takes the next of the six entries, and the list starts again after 18
    // pixels. Pixel 0 gets entry 30, pixel 3 entry 3 and pixel 12 entry 0; the invert test relies
    // on that last one.
    for (int i = 0; i < image.width * image.height; i += 3)
        image.pixels[i] = others[(i / 3) % 6];
    return image;
}

// The boxes of the save come up during this key press, and the tests look at the answers as soon
// as it returns, so the replies must be queued before the call.
void saveWithCtrlS(QWidget* window)
{
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
}

} // namespace

// What a save writes: the indices as the editor holds them, whatever the
// gamma shows, and only into the frame the editor read.
class TestEditorSaveIndices : public QObject {
    Q_OBJECT

private slots:
    void untouchedPixelsKeepTheirEntriesAtEveryGamma_data()
    {
        QTest::addColumn<int>("gamma");
        QTest::addColumn<bool>("stroke");
        QTest::newRow("gamma 0, untouched") << 0 << false;
        QTest::newRow("gamma 25, untouched") << 25 << false;
        QTest::newRow("gamma 50, untouched") << 50 << false;
        QTest::newRow("gamma 50, one stroke in an entry that looks like its neighbours") << 50 << true;
    }
    void untouchedPixelsKeepTheirEntriesAtEveryGamma()
    {
        QFETCH(int, gamma);
        QFETCH(bool, stroke);
        const QByteArray table = lookalikeTable();
        // The edited frame is the second, so a save that wrote to the first frame's place would
        // show in the comparison of the whole file.
        const PixFile pix({patternFrame("BEFORE.PIX", 5, 3, 1), {"SHINY.PIX", lookalikeFrame()}});
        EditorHarness editor(pix.context(1, table, -1, gamma));
        QByteArray expected = pix.frame(1).pixels;
        if (stroke) {
            auto* strip = editor.child<PaletteStrip>("Picture2");
            // Entry 30 is in column 30 / 8 = 3 and row 30 % 8 = 6. With cells 10 pixels apart,
            // (35, 65) is the middle of its cell.
            QTest::mouseClick(strip, Qt::LeftButton, {}, strip->contentsRect().topLeft() + QPoint(35, 65)); // entry 30
            QCOMPARE(editor.window().leftIndex(), quint8(30));
            editor.stroke({QPoint(1, 2), QPoint(7, 2)});
            // The stroke covers x 1 to 7 of row 2, which in a frame 16 wide is bytes 33 to 39.
            // Both end points are included.
            for (int x = 1; x <= 7; ++x)
                expected[2 * 16 + x] = 30;
            // On screen the stroke cannot be told from the entries around it.
            QCOMPARE(editor.canvasPicture().pixel(2, 2), editor.canvasPicture().pixel(2, 3));
        }
        ModalAnswerer answers;
        // Yes agrees to replacing the original; No declines closing the editor after the save, so
        // the window stays open.
        answers.box(Button::Yes).box(Button::No);
        QVERIFY(editor.chooseMenuItem("FileMenu", "SaveItem"));
        QCOMPARE(answers.texts(), (QStringList{kSure, kSaved}));
        QCOMPARE(pix.bytes(), pix.withPixels(1, expected));
        // Saving an untouched frame must give back the very same file, whatever the gamma.
        if (!stroke)
            QCOMPARE(pix.bytes(), pix.original());
    }

    void invertThenSaveWritesWhatTheScreenShowed_data()
    {
        QTest::addColumn<int>("gamma");
        QTest::newRow("gamma 0") << 0;
        QTest::newRow("gamma 25") << 25;
    }
    void invertThenSaveWritesWhatTheScreenShowed()
    {
        QFETCH(int, gamma);
        const QByteArray table = lookalikeTable();
        const PixFile pix({{"ONLY.PIX", lookalikeFrame()}});
        EditorHarness editor(pix.context(0, table, -1, gamma));
        editor.chooseZoom(2);
        QVERIFY(editor.chooseMenuItem("ImageMenu", "InvertColItem"));
        // Taken before the save, so that the pixels read back from the file can be drawn again and
        // compared with what the user saw at that time.
        const QImage shown = editor.canvasPicture();
        ModalAnswerer answers;
        answers.box(Button::Yes).box(Button::No);
        QVERIFY(editor.chooseMenuItem("FileMenu", "SaveItem"));
        QCOMPARE(answers.texts(), (QStringList{kSure, kSaved}));
        const QByteArray saved = pix.bytes();
        // The frame is located in the bytes just read, so the check goes through the saved file's
        // own layout.
        const FrameLocation frame = indexFrames(saved).frames.value(0);
        const IndexedImage written = readFramePixels(saved, frame);
        QCOMPARE(written.pixels, editor.window().swapImage().pixels);
        QCOMPARE(expectedView(written, table, 2, gamma), shown);
        // Black became white (255), the only exact inverse the palette has here.
        QCOMPARE(written.at(12, 0), quint8(255));
        QCOMPARE(pix.frame(0).at(12, 0), quint8(0));
    }

    void saveAfterAnotherProgramChangedTheFile_data()
    {
        QTest::addColumn<bool>("reorder");
        QTest::newRow("frames reordered: another frame of the same size is refused") << true;
        QTest::newRow("another frame resized: the frame kept its name and size") << false;
    }
    void saveAfterAnotherProgramChangedTheFile()
    {
        QFETCH(bool, reorder);
        // The first two frames have the same size, so after they change places only the name
        // reveals that frame 1 is another one.
        const PixFrame first = patternFrame("FIRST.PIX", 8, 4, 0);
        const PixFrame second = patternFrame("SECOND.PIX", 8, 4, 1);
        const PixFrame third = patternFrame("THIRD.PIX", 5, 3, 2);
        const PixFile pix({first, second, third});
        EditorHarness editor(pix.context(1));
        editor.click(QPoint(3, 2)); // black, entry 0
        // Without the reorder, the first frame shrinks from 8 x 4 to 6 x 2, so frame 1 keeps its
        // name and size but its pixels lie elsewhere in the file. The save has to find them there
        // and not at the place they had when the editor opened.
        QVERIFY(reorder ? pix.replaceOnDisk({second, first, third})
                        : pix.replaceOnDisk({patternFrame("FIRST.PIX", 6, 2, 4), second, third}));
        const QByteArray changed = pix.bytes();

        ModalAnswerer answers;
        // Both runs begin with the same question. After it, a refusal offers just OK, while a
        // successful save asks whether to close the editor.
        answers.box(Button::Yes).box(reorder ? Button::Ok : Button::No);
        saveWithCtrlS(&editor.window());
        QVERIFY(answers.allUsed());
        QVERIFY(answers.unexpected().isEmpty());
        QByteArray pixels = second.image.pixels;
        // The click at (3, 2) painted one pixel in the left colour, entry 0: byte 2 * 8 + 3 = 19
        // of the frame.
        pixels[2 * 8 + 3] = 0;
        if (reorder) {
            QCOMPARE(answers.seen()[1].icon, QMessageBox::Critical);
            QCOMPARE(answers.seen()[1].text,
                     QStringLiteral("The image was not saved to SECOND.PIX; the PIX file is as it was.\n\n"
                                    "The PIX file was changed by another program since the editor opened it, and "
                                    "frame 1 is no longer \"SECOND.PIX\" (8 x 4)."));
            // A refused save leaves nothing behind: the other program's file is intact, no backup
            // has been made, and the picture still counts as changed, so it can yet be saved.
            QCOMPARE(pix.bytes(), changed);
            QVERIFY(!QFile::exists(pix.backup()));
            QVERIFY(editor.window().imageChanged());
        } else {
            QCOMPARE(answers.texts(), (QStringList{kSure, kSaved}));
            // Compared with the file as the other program left it, so its smaller first frame must
            // survive the save.
            QCOMPARE(pix.bytes(), PixFile::replacedPixels(changed, 1, pixels));
        }
    }

    void saveOverAnotherProgramsPixels_data()
    {
        QTest::addColumn<OtherChange>("change");
        QTest::addColumn<Button>("overwrite");
        QTest::newRow("pixels rewritten, No: the other program's stay") << OtherChange::PixelsRewritten << Button::No;
        QTest::newRow("pixels rewritten, Yes: the editor's go over them") << OtherChange::PixelsRewritten << Button::Yes;
        QTest::newRow("two frames of one name and size swapped, No") << OtherChange::SameNamesSwapped << Button::No;
        QTest::newRow("two frames of one name and size swapped, Yes") << OtherChange::SameNamesSwapped << Button::Yes;
    }
    // The frame keeps its name and size, but not the pixels the editor
    // opened: the save asks before it puts its picture over them.
    void saveOverAnotherProgramsPixels()
    {
        QFETCH(OtherChange, change);
        QFETCH(Button, overwrite);
        const PixFrame first = patternFrame("FIRST.PIX", 8, 4, 0);
        const PixFrame second = patternFrame("SAME.PIX", 8, 4, 1);
        const PixFrame third = patternFrame("SAME.PIX", 8, 4, 2);
        const PixFile pix({first, second, third});
        EditorHarness editor(pix.context(1));
        editor.click(QPoint(3, 2)); // black, entry 0
        // Both changes leave frame 1 named "SAME.PIX" at 8 x 4, so a check of name and size alone
        // would let the save through without asking.
        if (change == OtherChange::PixelsRewritten)
            QVERIFY(rewriteFramePixels(pix.path(), 1, patternImage(8, 4, 5)).ok());
        else
            QVERIFY(pix.replaceOnDisk({first, third, second}));
        const QByteArray changed = pix.bytes();
        // Noted after the other change and before the save, so the No case can check that the save
        // itself neither made nor removed a backup, whatever was there already.
        const bool hadBackup = QFile::exists(pix.backup());

        ModalAnswerer answers;
        // The order follows the save: first the usual question, then the one about the other
        // program's pixels. Only a Yes to that leads to a third box.
        answers.box(Button::Yes).box(overwrite);
        if (overwrite == Button::Yes)
            answers.box(Button::No); // stays open after "Image Saved..."
        saveWithCtrlS(&editor.window());
        QVERIFY(answers.allUsed());
        QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().join('|')));
        QCOMPARE(answers.seen()[1].icon, QMessageBox::Question);
        QCOMPARE(answers.seen()[1].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(answers.seen()[1].text,
                 QStringLiteral("Another program has changed the pixels of frame 1 \"SAME.PIX\" in the PIX file since the editor "
                                "opened it. Saving puts your picture in their place, and their change is lost.\n\n"
                                "Overwrite the other program's change?"));
        if (overwrite == Button::No) {
            // No ends the save at once: there is no "Image Saved..." box, and the file and the
            // changed flag stay as they were.
            QCOMPARE(answers.seen().size(), 2);
            QCOMPARE(pix.bytes(), changed);
            QCOMPARE(QFile::exists(pix.backup()), hadBackup);
            QVERIFY(editor.window().imageChanged());
            return;
        }
        QCOMPARE(answers.texts().value(2), kSaved);
        QByteArray pixels = second.image.pixels;
        // The expected frame is the editor's whole picture, the opened pixels with the one click,
        // and not a blend with the other program's pixels.
        pixels[2 * 8 + 3] = 0;
        QCOMPARE(pix.bytes(), PixFile::replacedPixels(changed, 1, pixels));
        QVERIFY(!editor.window().imageChanged());

        // What it wrote is what it now knows: the next save asks nothing more.
        editor.click(QPoint(4, 2));
        QVERIFY(editor.window().imageChanged());
        // The same answerer goes on collecting, so its first three texts belong to the first save
        // and mid(3) picks out those of the second. Just two are allowed, without the overwrite
        // question.
        answers.box(Button::Yes).box(Button::No);
        QVERIFY(editor.chooseMenuItem("FileMenu", "SaveItem"));
        QCOMPARE(answers.texts().mid(3), (QStringList{kSure, kSaved}));
        // The click at (4, 2) adds byte 2 * 8 + 4 = 20, while byte 19 stays 0 from the first save,
        // so both edits must be in the file.
        pixels[2 * 8 + 4] = 0;
        QCOMPARE(pix.bytes(), PixFile::replacedPixels(changed, 1, pixels));
    }
};

QTEST_MAIN(TestEditorSaveIndices)
#include "tst_editor_saveindices.moc"
