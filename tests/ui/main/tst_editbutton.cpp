/*
 * Presses the edit button of the main window and checks what follows, with the screen depth set by
 * the test. At 24 bits a message box comes first and the editor after it; at 8 bits a message box
 * refuses. The answers are scheduled before the click, since the click returns only when the
 * windows have closed. Whether the frame list was completed tells how far the opening got.
 */
#include "MainWindowFixture.h"
#include "ModalDriver.h"

#include "ui/editor/Editor.h"
#include "ui/editor/EditorWidgets.h"
#include "ui/editor/EditorWindow.h"
#include "ui/main/FrameCombo.h"
#include "ui/common/PictureBox.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace quill;
using namespace quill::test;

// The main window's side of the editor: the opening check, the complete frame
// list, and the frame rendered again after closing.
class TestEditButton : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test, even a failed one, so a depth set there does not reach the next.
    void cleanup() { setScreenDepthForTests(std::nullopt); }
    void opensOnTheFrameOnShow();
    void refusesAPaletteDisplay();
    void aFileThatCannotBeReadOpensNoEditor();
};

// Shows that the editor gets the file's own palette indices, while gamma affects only the colours
// on its canvas.
void TestEditButton::opensOnTheFrameOnShow()
{
    setScreenDepthForTests(24);
    MainWindowFixture f;
    // Two frames of different sizes, so that the canvas size tells which one was opened.
    f.addPix(QStringLiteral("TWO.PIX"), {patternFrame("A.PIX", 8, 8), patternFrame("B.PIX", 12, 6, 1)});
    f.open();
    f.clickFile(QStringLiteral("TWO.PIX"));
    f.child<QScrollBar>("GammaLevel")->setValue(20);
    QString editorTitle;
    QSize canvas;
    QByteArray indices;
    QRgb shownAtOrigin = 0;
    // The editor's step is scheduled from within the message box, so it waits for the window after
    // the box. The results are copied to locals because the editor is gone when the click returns.
    answerNextMessage(QMessageBox::Ok, nullptr, [&] {
        onNextModal([&](QWidget* editor) {
            editorTitle = editor->windowTitle();
            auto* window = qobject_cast<EditorWindow*>(editor);
            // A window of another type leaves the bytes empty, and the comparison below fails.
            indices = window ? window->swapImage().pixels : QByteArray();
            const auto* canvasWidget = editor->findChild<Canvas*>(QStringLiteral("MainImage"));
            canvas = canvasWidget->size();
            shownAtOrigin = canvasWidget->picture().pixel(0, 0);
            editor->close(); // nothing changed: closes without a question
        });
    });
    QTest::mouseClick(f.child<QPushButton>("EditButton"), Qt::LeftButton);
    QCOMPARE(editorTitle, QStringLiteral("Image Editor"));
    QCOMPARE(canvas, QSize(8, 8));
    // The file's indices, shown at the user's gamma.
    const IndexedImage frame = patternFrame("A.PIX", 8, 8).image;
    QCOMPARE(indices, frame.pixels);
    const Palette plain = f.state().exportPalette();
    QCOMPARE(shownAtOrigin, QRgb(plain.withGamma(20).argb(frame.at(0, 0))));
    // Makes sure that gamma 20 alters this colour; otherwise the check before it could pass with
    // gamma ignored.
    QVERIFY(shownAtOrigin != QRgb(plain.argb(frame.at(0, 0))));
    QCOMPARE(f.child<FrameCombo>("Combo1")->count(), 2); // indexed for the save
    QCOMPARE(f.form().currentFrame(), 0);
}

// The depth is below the 16 bits that the message asks for, so the refusal is the one window to
// answer.
void TestEditButton::refusesAPaletteDisplay()
{
    setScreenDepthForTests(8);
    MainWindowFixture f;
    f.addPix(QStringLiteral("TWO.PIX"), {patternFrame("A.PIX", 8, 8), patternFrame("B.PIX", 12, 6, 1)});
    f.open();
    f.clickFile(QStringLiteral("TWO.PIX"));
    SeenMessage seen;
    answerNextMessage(QMessageBox::Ok, &seen);
    QTest::mouseClick(f.child<QPushButton>("EditButton"), Qt::LeftButton);
    QCOMPARE(seen.text, QStringLiteral("You must be running Windows in 16bit colour (or higher) to run this editor."));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    // The list still holds only the entry made when the file was selected.
    QCOMPARE(f.child<FrameCombo>("Combo1")->count(), 1); // refused before indexing
}

void TestEditButton::aFileThatCannotBeReadOpensNoEditor()
{
    setScreenDepthForTests(24);
    MainWindowFixture f;
    f.addPix(QStringLiteral("TWO.PIX"), {patternFrame("A.PIX", 8, 8), patternFrame("B.PIX", 12, 6, 1)});
    f.open();
    f.clickFile(QStringLiteral("TWO.PIX"));
    // Removed after the click on it, so the window still shows the frame and only the editor's own
    // reading fails.
    QVERIFY(QFile::remove(f.pixelmap() + QStringLiteral("TWO.PIX")));
    SeenMessage seen;
    bool editorShown = false;
    // Should an editor come after the box, it is closed so the test ends.
    answerNextMessage(QMessageBox::Ok, &seen, [&] {
        onNextModal([&](QWidget* modal) {
            editorShown = qobject_cast<EditorWindow*>(modal) != nullptr;
            modal->close();
        });
    });
    QTest::mouseClick(f.child<QPushButton>("EditButton"), Qt::LeftButton);
    QVERIFY(!editorShown);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QVERIFY2(seen.text.contains(QStringLiteral("TWO.PIX")), qPrintable(seen.text));
}

QTEST_MAIN(TestEditButton)
#include "tst_editbutton.moc"
