#include "MainWindowFixture.h"
#include "ModalDriver.h"

#include "ui/editor/Editor.h"
#include "ui/main/FrameCombo.h"
#include "ui/common/PictureBox.h"
#include "support/Fixtures.h"

#include <QPushButton>
#include <QTest>

using namespace quill;
using namespace quill::test;

// The main window's side of the editor: the opening check, the complete frame
// list, and the frame rendered again after closing.
class TestEditButton : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { setScreenDepthForTests(std::nullopt); }
    void opensOnTheFrameOnShow();
    void refusesAPaletteDisplay();
};

void TestEditButton::opensOnTheFrameOnShow()
{
    setScreenDepthForTests(24);
    MainWindowFixture f;
    f.addPix(QStringLiteral("TWO.PIX"), {patternFrame("A.PIX", 8, 8), patternFrame("B.PIX", 12, 6, 1)});
    f.open();
    f.clickFile(QStringLiteral("TWO.PIX"));
    QString editorTitle;
    QSize canvas;
    answerNextMessage(QMessageBox::Ok, nullptr, [&] {
        onNextModal([&](QWidget* editor) {
            editorTitle = editor->windowTitle();
            canvas = editor->findChild<QWidget*>(QStringLiteral("MainImage"))->size();
            editor->close(); // nothing changed: closes without a question
        });
    });
    QTest::mouseClick(f.child<QPushButton>("EditButton"), Qt::LeftButton);
    QCOMPARE(editorTitle, QStringLiteral("Image Editor"));
    QCOMPARE(canvas, QSize(8, 8));
    QCOMPARE(f.child<FrameCombo>("Combo1")->count(), 2); // indexed for the save
    QCOMPARE(f.form().currentFrame(), 0);
}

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
    QCOMPARE(f.child<FrameCombo>("Combo1")->count(), 1); // refused before indexing
}

QTEST_MAIN(TestEditButton)
#include "tst_editbutton.moc"
