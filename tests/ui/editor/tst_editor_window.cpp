/*
 * Checks the editor window as it opens and the parts around the canvas: the display depth needed,
 * the starting state, menus, palette strip, swatches and tool buttons. The first test goes through
 * runEditor() with message boxes answered by a ModalAnswerer; the others that need a window use an
 * EditorHarness. Widgets and actions are found by object name, so those names are part of what is
 * tested. A click on the strip sets the left or right drawing entry and the swatch that shows it,
 * while a click on a tool button changes the current tool, the pressed picture and the canvas
 * cursor.
 */
#include "EditorFixture.h"

#include "ui/editor/EditorWidgets.h"
#include "ui/editor/ImageOps.h"
#include "core/pix/IndexOps.h"
#include "ui/editor/ToolPictures.h"
#include "support/Fixtures.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

// Both texts are compared as a whole with what the message boxes showed, so spacing and line
// breaks have to match exactly.
const QString kDepthRefusal =
    QStringLiteral("You must be running Windows in 16bit colour (or higher) to run this editor.");
const QString kNotice = QStringLiteral("This Editor is still under construction.  Future versions will have more of the "
                                       "options enabled and working.\n\nPlease ignore all of the bugs that you will "
                                       "find in this editor!");

EditorContext frameContext(int width = 64, int height = 32)
{
    return contextFor(patternImage(width, height), distinctColourTable());
}

} // namespace

// The display depth set by a test is shared state outside the window, which is why this class has
// a cleanup().
class TestEditorWindow : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one, so a
    // depth set for one row does not reach the next.
    void cleanup() { setScreenDepthForTests(std::nullopt); }

    void opensOnlyOnDisplaysOfMoreThan256Colours_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("opens");
        QTest::newRow("2 colours") << 1 << false;
        QTest::newRow("16 colours") << 4 << false;
        // 8 bits is the highest depth refused and 15 the lowest accepted here, though the refusal
        // text speaks of 16bit.
        QTest::newRow("256 colours") << 8 << false;
        QTest::newRow("15 bits") << 15 << true;
        QTest::newRow("16 bits") << 16 << true;
        QTest::newRow("24 bits") << 24 << true;
        QTest::newRow("32 bits") << 32 << true;
    }
    void opensOnlyOnDisplaysOfMoreThan256Colours()
    {
        QFETCH(int, depth);
        QFETCH(bool, opens);
        // Has to come before runEditor(), as the depth decides whether the window opens at all.
        setScreenDepthForTests(depth);
        ModalAnswerer answers;
        // The answer is set up in advance, because a modal box would otherwise block the run. One
        // is enough: a refused start shows the refusal, an accepted one the notice.
        answers.box(QMessageBox::Ok);
        const EditorRun run = runEditor(frameContext(), [](EditorWindow& editor) {
            // Closes the window through its own menu item, which lets runEditor() return. When the
            // depth is refused this function is not run at all, and actRan says so.
            editor.findChild<QAction*>(QStringLiteral("CloseItem"))->trigger();
        });
        QVERIFY(!run.forced);
        QCOMPARE(run.shown, opens);
        QCOMPARE(run.actRan, opens);
        // Comparing the full list also shows that there was exactly one box.
        QCOMPARE(answers.texts(), QStringList{opens ? kNotice : kDepthRefusal});
        QCOMPARE(answers.seen().first().icon, QMessageBox::Critical);
        QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().join('|')));
    }

    // The state before any input, on which the other tests rely when they expect entry 0 on the
    // left, entry 255 on the right, the pencil and no change.
    void loadsTheFrameWithPencilBlackAndWhite()
    {
        const EditorContext context = frameContext();
        EditorHarness editor(context);
        EditorWindow& window = editor.window();
        QCOMPARE(window.windowTitle(), QStringLiteral("Image Editor"));
        QCOMPARE(window.objectName(), QStringLiteral("Editor"));
        QVERIFY(!window.windowIcon().isNull());
        QCOMPARE(window.swapImage().pixels, context.frame.pixels);
        QCOMPARE(editor.canvasPicture(), expectedView(context.frame, distinctColourTable()));
        QCOMPARE(editor.canvas()->size(), QSize(64, 32));
        QCOMPARE(editor.canvas()->pos(), QPoint(0, 0));
        // QCOMPARE wants the same type on both sides, hence the quint8.
        QCOMPARE(window.leftIndex(), quint8(0));
        QCOMPARE(window.rightIndex(), quint8(255));
        QCOMPARE(editor.child<Swatch>("LeftColour")->colour(), qRgb(0, 0, 0));
        QCOMPARE(editor.child<Swatch>("RightColour")->colour(), qRgb(255, 255, 255));
        QCOMPARE(window.currentTool(), ToolKind::Pencil);
        QVERIFY(!window.imageChanged());
        QCOMPARE(editor.canvas()->cursor().hotSpot(), QPoint(0, 16));
        for (int i = 0; i < kToolCount; ++i) {
            const auto* button = editor.child<ToolButton>(qPrintable(QStringLiteral("Button%1").arg(16 + i)));
            QVERIFY(button);
            // Two columns of buttons, 25 pixels square, named from Button16 on. For i = 5 that is
            // Button21 at (25, 50).
            QCOMPARE(button->geometry(), QRect((i % 2) * 25, (i / 2) * 25, 25, 25));
            // ToolKind 0 is the pencil, the one button drawn pressed at the start.
            QCOMPARE(button->picture(), toolPicture(ToolKind(i), i == 0));
        }
        QVERIFY(editor.child<QWidget>("Selector")->isHidden());
        for (const char* name : {"HScroll1", "VScroll1"}) {
            const auto* bar = editor.child<QScrollBar>(name);
            // A 64 x 32 canvas fits into the viewport, so the bars are disabled and keep the range
            // 0 to 100 they start with.
            QVERIFY(!bar->isEnabled());
            QCOMPARE(bar->minimum(), 0);
            QCOMPARE(bar->maximum(), 100);
            QCOMPARE(bar->singleStep(), 3);
            QCOMPARE(bar->pageStep(), 20);
        }
        QCOMPARE(editor.child<QScrollBar>("HScroll1")->height(), 17);
        QCOMPARE(editor.child<QScrollBar>("VScroll1")->width(), 17);
    }

    void menusAsDesigned_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("enabled");
        // The item's object name doubles as the row name, so it has to be unique. An empty key
        // string gives an empty QKeySequence, which equals that of an action without a shortcut.
        const auto row = [](const char* menu, const char* item, const char* caption, const char* keys, bool enabled) {
            QTest::newRow(item) << QString::fromLatin1(menu) << QString::fromLatin1(item) << QString::fromLatin1(caption)
                                << QKeySequence(QString::fromLatin1(keys)) << enabled;
        };
        row("FileMenu", "SaveItem", "&Save", "Ctrl+S", true);
        // The object name and the caption differ here; the lookup goes by the name and the
        // comparison by the caption.
        row("FileMenu", "LoadItem", "&Export...", "Ctrl+E", false);
        row("FileMenu", "ImportItem", "&Import...", "Ctrl+I", false);
        row("FileMenu", "CloseItem", "&Close Editor", "", true);
        row("EditMenu", "UndoItem", "&Undo", "Ctrl+Z", true);
        row("EditMenu", "CutItem", "Cu&t", "Ctrl+X", false);
        row("EditMenu", "CopyItem", "&Copy", "Ctrl+C", false);
        row("EditMenu", "PasteItem", "&Paste", "Ctrl+V", false);
        row("EditMenu", "SelectAllItem", "&Select All", "Ctrl+A", false);
        row("ImageMenu", "FlipRotateItem", "&Flip/Rotate...", "", true);
        row("ImageMenu", "InvertColItem", "&Invert Colours", "", true);
        row("ImageMenu", "ClearImageItem", "Clear Image", "", true);
        row("ImageMenu", "RestoreItem", "&Restore to Original", "", true);
        // The zoom factors are tested as a menu of their own; the menu bar does not contain it, as
        // the next test checks.
        row("ZoomMenu", "Multiply1", "x&1", "", true);
        row("ZoomMenu", "Multiply5", "x&5", "", true);
    }
    void menusAsDesigned()
    {
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        QFETCH(bool, enabled);
        EditorHarness editor(frameContext());
        const auto* owner = editor.window().findChild<QMenu*>(menu);
        QVERIFY(owner);
        QAction* action = nullptr;
        // Looks through this menu's own actions instead of the whole window, so an item that ended
        // up in the wrong menu is not found.
        for (QAction* candidate : owner->actions())
            if (candidate->objectName() == item)
                action = candidate;
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), shortcut);
        QCOMPARE(action->isEnabled(), enabled);
    }

    void menuBarHoldsFileEditImageOnly()
    {
        EditorHarness editor(frameContext());
        QStringList titles;
        for (QAction* menu : editor.window().findChild<QMenuBar*>()->actions())
            titles.append(menu->text());
        // The extra parentheses keep the commas of the list from splitting the macro's arguments.
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Image"}));
        QCOMPARE(editor.child<QAction>("Multiply1")->isChecked(), true);
    }

    void paletteStripShowsEntriesDownEachColumn()
    {
        const QByteArray table = distinctColourTable();
        EditorHarness editor(frameContext());
        const QImage strip = editor.child<PaletteStrip>("Picture2")->picture();
        // 256 entries in columns of 8 make 32 columns, so 32 * 10 by 8 * 10 pixels.
        QCOMPARE(strip.size(), QSize(320, 80));
        // Entry 7 ends the first column and 8 starts the second, which tells this order from one
        // that runs along the rows. Entry 100 is column 12, row 4, at (120, 40). Testing both
        // corners shows that the colour fills its whole block.
        for (const int k : {0, 7, 8, 9, 100, 255})
            for (const QPoint corner : {QPoint(0, 0), QPoint(9, 9)})
                QCOMPARE(strip.pixel(QPoint((k / 8) * 10, (k % 8) * 10) + corner), tableColour(table, k));
    }

    void paletteStripPicksDrawingColours_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("leftEntry");  // -1: stays black
        QTest::addColumn<int>("rightEntry"); // -1: stays white
        QTest::newRow("left button, entry 0 top left") << Qt::LeftButton << QPoint(0, 0) << 0 << -1;
        // (15, 14) is column 1, row 1, so 1 * 8 + 1 = 9.
        QTest::newRow("left button, entry 9") << Qt::LeftButton << QPoint(15, 14) << 9 << -1;
        // (319, 79) is the last pixel of the strip: column 31, row 7, so 31 * 8 + 7 = 255.
        QTest::newRow("right button, entry 255 bottom right") << Qt::RightButton << QPoint(319, 79) << -1 << 255;
        QTest::newRow("right button, entry 8 top of column 2") << Qt::RightButton << QPoint(10, 0) << -1 << 8;
        QTest::newRow("middle button picks nothing") << Qt::MiddleButton << QPoint(15, 14) << -1 << -1;
        // x = 320 is the first column past the colours and would work out as entry 32 * 8 + 1 =
        // 257, so it must pick nothing.
        QTest::newRow("beyond the colours") << Qt::LeftButton << QPoint(320, 10) << -1 << -1;
    }
    void paletteStripPicksDrawingColours()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, at);
        QFETCH(int, leftEntry);
        QFETCH(int, rightEntry);
        const QByteArray table = distinctColourTable();
        EditorHarness editor(frameContext());
        auto* strip = editor.child<PaletteStrip>("Picture2");
        // The points of the rows count from the corner of the contents, so a frame around the
        // strip does not shift them.
        QTest::mouseClick(strip, button, {}, strip->contentsRect().topLeft() + at);
        // Turns -1 into the entry the button starts with, so each row also checks that the other
        // button's colour stayed.
        const int left = leftEntry < 0 ? 0 : leftEntry;
        const int right = rightEntry < 0 ? 255 : rightEntry;
        QCOMPARE(int(editor.window().leftIndex()), left);
        QCOMPARE(int(editor.window().rightIndex()), right);
        QCOMPARE(editor.child<Swatch>("LeftColour")->colour(), tableColour(table, left));
        QCOMPARE(editor.child<Swatch>("RightColour")->colour(), tableColour(table, right));
    }

    // A swatch has to keep its clicks to itself. One passed on to the strip would pick whichever
    // entry lies beneath.
    void swatchClicksPickNothing()
    {
        EditorHarness editor(frameContext());
        // Narrow enough for the right swatch to lie over the colours.
        editor.window().resize(300, 352);
        auto* right = editor.child<Swatch>("RightColour");
        // Makes sure the overlap is there; without it the click could not reach a colour anyway.
        QVERIFY(right->x() < 320);
        // A left click passed on would change the left colour and a right click the right one, so
        // both swatches are checked afterwards.
        QTest::mouseClick(right, Qt::LeftButton, {}, QPoint(40, 40));
        QTest::mouseClick(editor.child<Swatch>("LeftColour"), Qt::RightButton);
        QCOMPARE(editor.child<Swatch>("LeftColour")->colour(), qRgb(0, 0, 0));
        QCOMPARE(right->colour(), qRgb(255, 255, 255));
    }

    void toolButtonsPressAndSetTheCursor_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("cursor");
        // The numbers are ToolKind values. 2, the zoom, has no row: it opens a pop-up and leaves
        // the current tool as it is.
        QTest::newRow("pencil") << 0 << int(EditorCursor::Pencil);
        QTest::newRow("colour picker") << 1 << int(EditorCursor::Dropper);
        QTest::newRow("selection") << 3 << int(EditorCursor::Crosshair);
        QTest::newRow("fill") << 4 << int(EditorCursor::PaintCan);
        QTest::newRow("text") << 5 << int(EditorCursor::Crosshair);
        QTest::newRow("line") << 6 << int(EditorCursor::Crosshair);
        QTest::newRow("rectangle") << 7 << int(EditorCursor::Crosshair);
    }
    void toolButtonsPressAndSetTheCursor()
    {
        QFETCH(int, tool);
        QFETCH(int, cursor);
        EditorHarness editor(frameContext());
        // From another tool, so the pencil row sees a real change back.
        editor.clickTool(tool == 0 ? ToolKind::Fill : ToolKind::Pencil);
        editor.clickTool(ToolKind(tool));
        QCOMPARE(editor.window().currentTool(), ToolKind(tool));
        // Going over all buttons also shows that the one pressed before has come up again.
        for (int i = 0; i < kToolCount; ++i)
            QCOMPARE(editor.child<ToolButton>(qPrintable(QStringLiteral("Button%1").arg(16 + i)))->picture(),
                     toolPicture(ToolKind(i), i == tool));
        const QCursor shown = editor.canvas()->cursor();
        // Four tools share the crosshair, so the cursor is compared by its kind's hot spot and
        // picture and not by tool.
        QCOMPARE(shown.hotSpot(), cursorHotSpot(EditorCursor(cursor)));
        // QImage compares unequal when the formats differ, so the cursor's picture is converted to
        // the premultiplied one first.
        QCOMPARE(shown.pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 cursorPicture(EditorCursor(cursor)));
    }

    void toolPicturesDifferAtAGlance()
    {
        QList<QImage> pictures;
        for (int i = 0; i < kToolCount; ++i)
            for (const bool pressed : {false, true})
                pictures.append(toolPicture(ToolKind(i), pressed));
        for (qsizetype a = 0; a < pictures.size(); ++a) {
            QCOMPARE(pictures[a].size(), QSize(25, 25));
            // Starting at a + 1 compares each pair once and keeps a picture from being compared
            // with itself.
            for (qsizetype b = a + 1; b < pictures.size(); ++b)
                QVERIFY2(pictures[a] != pictures[b], qPrintable(QStringLiteral("pictures %1 and %2").arg(a).arg(b)));
        }
    }

};

// Supplies main() with a QApplication, which the widgets need. The moc output follows because the
// class is defined in this source file.
QTEST_MAIN(TestEditorWindow)
#include "tst_editor_window.moc"
