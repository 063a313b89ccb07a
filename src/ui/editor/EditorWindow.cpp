/*
 * Builds the editor window and gives it its starting state. The constructor derives the palettes,
 * then makes the menus, the client area and its controls, and last loads the frame, since
 * loadPictures writes into widgets that buildControls has made. Positions set while building are
 * partly provisional: a resize of the client area comes through eventFilter to layoutControls,
 * which works out the rest. Signals of the canvas, strip, buttons and menu items are connected
 * here to the methods that act on them. Widgets belong to their Qt parents, so the pointers kept
 * in the window own nothing.
 */
#include "ui/editor/EditorWindow.h"

#include "core/exchange/Manifest.h"
#include "core/exchange/NearestEntry.h"
#include "core/pix/IndexOps.h"

#include "ui/editor/EditorWidgets.h"
#include "ui/editor/ImageOps.h"
#include "ui/editor/ToolPictures.h"
#include "images/ImageConvert.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/Twips.h"
#include "ui/common/WindowFonts.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quill {

namespace {

constexpr int kScrollBarThickness = 17;
constexpr int kToolBarWidth = 54;
constexpr int kStripHeight = 84;
// The strip is drawn with this cell size and paletteStripPressed divides by its own constant of
// the same name; the two have to stay equal.
constexpr int kStripCell = 10;
// 32 columns of 8 give 256 cells, one for each value a quint8 index can take.
constexpr int kSmallPalWidth = 32;
constexpr int kSmallPalHeight = 8;

QString arrayName(const char* name, int index)
{
    return QString::fromLatin1(name) + QString::number(index);
}

// Makes a bar that starts disabled at 0. updateScrollBars later sets only the maximum and the
// enabled state, so the minimum of 0 and the steps chosen here stay for the life of the window.
QScrollBar* scrollBar(Qt::Orientation orientation, const char* name, QWidget* parent)
{
    auto* bar = new QScrollBar(orientation, parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(0, 100);
    bar->setSingleStep(3);
    bar->setPageStep(20);
    bar->setValue(0);
    bar->setEnabled(false);
    return bar;
}

// One pixel per palette entry: entry k at x = k div 8, y = k mod 8.
IndexedImage smallPalette()
{
    IndexedImage picture = blankIndices(kSmallPalWidth, kSmallPalHeight, 0);
    int k = 0;
    // The column is the outer loop, so entry 34 lands at x = 4, y = 2. The last cell gets 255, so
    // the cast never wraps.
    for (int x = 0; x < kSmallPalWidth; ++x)
        for (int y = 0; y < kSmallPalHeight; ++y)
            setIndexClipped(picture, QPoint(x, y), static_cast<quint8>(k++));
    return picture;
}

} // namespace

// Fields are initialised in the order the class declares them, and m_viewColours and
// m_fillBoundary are both computed from m_palette, so m_palette has to stay declared before them.
// Only m_viewColours takes the user's gamma; matching and the fill boundary work at gamma 0. The
// checksum is taken from the frame as received, before any tool can touch it, because the save
// compares the file with it.
EditorWindow::EditorWindow(const EditorContext& context, QWidget* parent)
    : QDialog(parent), m_pixPath(context.pixPath), m_frameNumber(context.frameNumber), m_frameName(context.frameName),
      m_seenChecksum(pixelChecksum(context.frame.pixels)), m_palette(context.palette.withGamma(0)),
      m_viewColours(toColourList(m_palette.withGamma(context.gamma))), m_fillBoundary(blackEntries(m_palette)),
      m_tools(makeTools())
{
    setObjectName(QStringLiteral("Editor"));
    setWindowTitle(QStringLiteral("Image Editor"));
    setWindowIcon(editorIcon());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(regularFont());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QMenuBar(this);
    buildMenus(bar);
    layout->setMenuBar(bar);
    // The controls sit on a widget of their own below the menu bar, so their coordinates start
    // under the menu.
    m_client = new QWidget(this);
    layout->addWidget(m_client);
    // layoutControls measures the client area, so it is that widget's resize the window listens
    // for, not its own.
    m_client->installEventFilter(this);

    buildControls();
    loadPictures(context);
    // Comes after the controls exist, because the resize it leads to runs layoutControls, which
    // uses nearly all of them.
    resize(kDesignedWidth, kDesignedHeight);
    centreOnScreen(this);
}

EditorWindow::~EditorWindow() = default;

// Shows the notice over the parent, as the editor is not on screen yet, and then blocks until the
// dialog is closed. The return value is the dialog's result code.
int EditorWindow::run()
{
    showStop(parentWidget(), QStringLiteral("This Editor is still under construction.  Future versions will have more of "
                                            "the options enabled and working.\r\rPlease ignore all of the bugs that you "
                                            "will find in this editor!"));
    return exec();
}

// Lays the controls out when the client area has its new size, then hands the event on, so the
// client still receives it.
bool EditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_client && event->type() == QEvent::Resize)
        layoutControls();
    return QDialog::eventFilter(watched, event);
}

void EditorWindow::keyPressEvent(QKeyEvent* event)
{
    // The editor closes only through its menu and its title bar, which ask
    // about unsaved changes; Escape does not throw the picture away.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        return;
    QDialog::keyPressEvent(event);
}

void EditorWindow::buildControls()
{
    m_viewport = new Viewport(m_client);
    m_viewport->setObjectName(QStringLiteral("Picture1"));
    // layoutControls reads this position back and never changes it; the same goes for the 8s given
    // to the scroll bars and the tool box below. The zeros and the lengths of 100 are placeholders
    // that the first layout replaces.
    m_viewport->move(8, 8);
    // On the inside widget, so a zoomed or scrolled canvas is clipped at the border instead of
    // covering it.
    m_canvas = new Canvas(m_viewport->inner());
    m_canvas->setObjectName(QStringLiteral("MainImage"));
    m_selector = new Selector(m_canvas);
    m_selector->setObjectName(QStringLiteral("Selector"));
    m_selector->hide();
    m_viewport->takeWheelFrom(m_canvas);

    m_hScroll = scrollBar(Qt::Horizontal, "HScroll1", m_client);
    m_hScroll->setGeometry(8, 0, 100, kScrollBarThickness);
    m_vScroll = scrollBar(Qt::Vertical, "VScroll1", m_client);
    m_vScroll->setGeometry(0, 8, kScrollBarThickness, 100);
    m_viewport->setScrollBars(m_hScroll, m_vScroll);
    // Scrolling moves the canvas the opposite way under the viewport: a value of 54 puts its left
    // edge at -54. Each bar keeps the other's coordinate, so the two work independently.
    connect(m_hScroll, &QScrollBar::valueChanged, this, [this](int value) { m_canvas->move(-value, m_canvas->y()); });
    connect(m_vScroll, &QScrollBar::valueChanged, this, [this](int value) { m_canvas->move(m_canvas->x(), -value); });
    connect(m_canvas, &Canvas::mouseDown, this, &EditorWindow::canvasDown);
    connect(m_canvas, &Canvas::mouseMove, this, &EditorWindow::canvasMove);
    connect(m_canvas, &Canvas::mouseUp, this, &EditorWindow::canvasUp);

    buildToolBar();
    buildPaletteStrip();
}

void EditorWindow::buildToolBar()
{
    m_toolBox = new BorderedBox(m_client);
    m_toolBox->setObjectName(QStringLiteral("Picture3"));
    m_toolBox->setGeometry(0, 8, kToolBarWidth, 100);
    for (int i = 0; i < kToolCount; ++i) {
        auto* button = new ToolButton(m_toolBox->inner());
        button->setObjectName(arrayName("Button", 16 + i));
        // Two columns, filled row by row: i = 5 goes to column 1, row 2, and is named Button21.
        button->setGeometry((i % 2) * kToolPictureSize, (i / 2) * kToolPictureSize, kToolPictureSize, kToolPictureSize);
        // i is captured by value, since the loop variable is gone by the time of a click.
        // toolButtonClicked takes the 16 off again.
        connect(button, &ToolButton::clicked, this, [this, i] { toolButtonClicked(16 + i); });
        m_buttons[size_t(i)] = button;
    }
}

void EditorWindow::buildPaletteStrip()
{
    m_paletteStrip = new PaletteStrip(m_client);
    m_paletteStrip->setObjectName(QStringLiteral("Picture2"));
    m_paletteStrip->setGeometry(0, 0, kDesignedWidth, kStripHeight);
    m_paletteStrip->setCursor(editorCursor(EditorCursor::Dropper));
    connect(m_paletteStrip, &PaletteStrip::mouseDown, this, &EditorWindow::paletteStripPressed);

    m_rightColour = new Swatch(m_paletteStrip);
    m_rightColour->setObjectName(QStringLiteral("RightColour"));
    // The height and size set here last, while layoutControls replaces x to keep the swatch near
    // the right edge.
    m_rightColour->setGeometry(QRect(m_paletteStrip->insideOrigin() + QPoint(px(5640), px(240)), QSize(px(675), px(675))));
    // A child of the right swatch, so it is drawn over it and follows when layoutControls moves
    // it.
    m_leftColour = new Swatch(m_rightColour);
    m_leftColour->setObjectName(QStringLiteral("LeftColour"));
    m_leftColour->setGeometry(QRect(m_rightColour->contentsRect().topLeft() + QPoint(px(120), px(120)),
                                    QSize(px(375), px(375))));
}

// Adds an item to the menu and returns it for the caller to connect. The menu owns the item; the
// window only refers to it. Left out, the shortcut is empty and the item is enabled.
QAction* EditorWindow::addItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                               bool enabled)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    item->setShortcut(shortcut);
    item->setEnabled(enabled);
    // The window holds the item too, so its shortcut works while the menu is shut.
    addAction(item);
    return item;
}

void EditorWindow::buildMenus(QMenuBar* bar)
{
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    connect(addItem(file, "SaveItem", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S)), &QAction::triggered,
            this, &EditorWindow::saveItemClicked);
    addItem(file, "LoadItem", QStringLiteral("&Export..."), QKeySequence(Qt::CTRL | Qt::Key_E), false);
    addItem(file, "ImportItem", QStringLiteral("&Import..."), QKeySequence(Qt::CTRL | Qt::Key_I), false);
    file->addSeparator();
    // Goes through close, so closeEvent can still ask about unsaved changes.
    connect(addItem(file, "CloseItem", QStringLiteral("&Close Editor")), &QAction::triggered, this, &QWidget::close);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    connect(addItem(edit, "UndoItem", QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z)), &QAction::triggered,
            this, &EditorWindow::undo);
    edit->addSeparator();
    addItem(edit, "CutItem", QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), false);
    addItem(edit, "CopyItem", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), false);
    addItem(edit, "PasteItem", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), false);
    edit->addSeparator();
    addItem(edit, "SelectAllItem", QStringLiteral("&Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), false);

    QMenu* image = bar->addMenu(QStringLiteral("&Image"));
    image->setObjectName(QStringLiteral("ImageMenu"));
    connect(addItem(image, "FlipRotateItem", QStringLiteral("&Flip/Rotate...")), &QAction::triggered, this,
            &EditorWindow::flipRotate);
    connect(addItem(image, "InvertColItem", QStringLiteral("&Invert Colours")), &QAction::triggered, this,
            &EditorWindow::invertColours);
    image->addSeparator();
    connect(addItem(image, "ClearImageItem", QStringLiteral("Clear Image")), &QAction::triggered, this,
            &EditorWindow::clearImage);
    image->addSeparator();
    connect(addItem(image, "RestoreItem", QStringLiteral("&Restore to Original")), &QAction::triggered, this,
            &EditorWindow::restoreToOriginal);

    // Never in the menu bar: the zoom button pops it up.
    m_zoomMenu = new QMenu(this);
    m_zoomMenu->setObjectName(QStringLiteral("ZoomMenu"));
    m_zoomMenu->setTitle(QStringLiteral("&Zoom"));
    // Each item is stored under its own factor, so slot 0 of m_multiply stays null and the array
    // has one slot more than kMaxZoom. multiply relies on this when it sets the check marks.
    for (int factor = 1; factor <= kMaxZoom; ++factor) {
        QAction* item = m_zoomMenu->addAction(QStringLiteral("x&%1").arg(factor));
        item->setObjectName(arrayName("Multiply", factor));
        item->setCheckable(true);
        // Matches the starting value of m_zoom.
        item->setChecked(factor == 1);
        connect(item, &QAction::triggered, this, [this, factor] { multiply(factor); });
        m_multiply[size_t(factor)] = item;
    }
}

// Takes the frame in and fills the widgets from it. The original, working and undo pictures start
// out equal; from here on the tools write to m_swap, while m_original stays as restore's source.
void EditorWindow::loadPictures(const EditorContext& context)
{
    m_original = context.frame;
    m_swap = m_original;
    // Undo has nothing to bring back until the first stroke.
    m_undo = m_original;
    // setPicture also gives the canvas the picture's size, which redrawCanvas would not do.
    m_canvas->setPicture(viewOf(m_swap, m_viewColours));

    resetToolButtons();
    // No click has happened yet, so the button of the starting tool is set by hand, after the
    // reset that would clear it.
    m_buttons[0]->setPicture(toolPicture(ToolKind::Pencil, true));

    // Kept after drawing, because paletteStripPressed looks the pressed entry up in it.
    m_smallPal = smallPalette();
    m_paletteStrip->setPicture(viewOf(m_smallPal, m_viewColours, kStripCell));
    m_canvas->setCursor(editorCursor(EditorCursor::Pencil));

    // Black and white as near as the palette has them: the drawing colours
    // are entries, and every entry the swatches show is one a save can write.
    m_leftIndex = nearestEntry(m_palette, Rgb{0, 0, 0});
    // Matched at gamma 0, so the user's gamma setting does not change which entries are picked.
    m_rightIndex = nearestEntry(m_palette, Rgb{255, 255, 255});
    setSwatches();
}

// Shows both drawing colours as the screen shows them, at the user's gamma. The indices are looked
// up directly, so m_viewColours has to hold an entry for each. setDrawingIndex calls this after
// every change.
void EditorWindow::setSwatches()
{
    m_leftColour->setColour(m_viewColours[m_leftIndex]);
    m_rightColour->setColour(m_viewColours[m_rightIndex]);
}

} // namespace quill
