/*
 * Lays out the editor's controls and turns mouse input on them into changes of tool, zoom, drawing
 * colour and picture. Canvas events go to the current tool, which works on m_swap through the
 * ToolHost methods at the end; redrawCanvas brings the screen up to date with it. beginToolEvent
 * and canvasUp share m_undoPending so that a stroke takes one undo copy. The scroll limits come
 * from the sizes of canvas and viewport, so updateScrollBars has to follow a change of either.
 */
#include "ui/editor/EditorWindow.h"

#include "core/pix/IndexOps.h"
#include "ui/editor/EditorWidgets.h"
#include "ui/editor/ImageOps.h"
#include "ui/editor/ToolPictures.h"

#include <QAction>
#include <QMenu>
#include <QScrollBar>

namespace quill {

namespace {

// Must equal the cell size loadPictures draws the strip with, or a press would pick another entry
// than the one under it.
constexpr int kStripCell = 10;
constexpr int kStripPictureWidth = 32 * kStripCell;

// A step of the layout that would give a negative size is passed over, so a
// very small window keeps the last size that fitted.
void setWidth(QWidget* widget, int width)
{
    if (width >= 0)
        widget->resize(width, widget->height());
}

void setHeight(QWidget* widget, int height)
{
    if (height >= 0)
        widget->resize(widget->width(), height);
}

} // namespace

void EditorWindow::layoutControls()
{
    const int width = m_client->width();
    const int height = m_client->height();
    const int toolBarInner = m_toolBox->contentsRect().width();
    const int stripInner = m_paletteStrip->contentsRect().height();
    // The strip keeps to the bottom edge across the whole width.
    m_paletteStrip->setGeometry(0, height - m_paletteStrip->height(), width, m_paletteStrip->height());

    // With a client width of 442, a tool bar 50 wide inside and a scroll bar of 17, a viewport at
    // x = 8 gets 442 - 50 - 8 - 8 - 17 = 359. The tool box and both scroll bars are measured from
    // the viewport, so it is sized first.
    setWidth(m_viewport, width - toolBarInner - m_viewport->x() - 8 - m_vScroll->width());
    setHeight(m_viewport, height - stripInner - m_viewport->y() - 8 - m_hScroll->height());
    setHeight(m_toolBox, m_viewport->height());
    m_toolBox->move(width - toolBarInner - 4, m_toolBox->y());
    // The left swatch is a child of this one and moves with it.
    m_rightColour->move(m_paletteStrip->insideOrigin().x() + width - 64, m_rightColour->y());
    m_vScroll->setGeometry(m_viewport->x() + m_viewport->width() + 1, m_vScroll->y(), m_vScroll->width(),
                           m_viewport->height());
    m_hScroll->setGeometry(m_hScroll->x(), m_viewport->y() + m_viewport->height() + 1, m_viewport->width(),
                           m_hScroll->height());
    updateScrollBars();
}

void EditorWindow::updateScrollBars()
{
    // A bar is needed when the canvas exceeds the viewport's outer size, and
    // then scrolls as far as the inside shows the canvas's last pixel.
    const QRect inside = m_viewport->contentsRect();
    if (m_canvas->height() > m_viewport->height()) {
        // A canvas 200 high in an inside of 146 scrolls up to 54. Qt pulls a larger value down to
        // the new maximum, and valueChanged then moves the canvas.
        m_vScroll->setMaximum(m_canvas->height() - inside.height());
        m_vScroll->setEnabled(true);
    } else {
        m_vScroll->setEnabled(false);
    }
    if (m_canvas->width() > m_viewport->width()) {
        m_hScroll->setMaximum(m_canvas->width() - inside.width());
        m_hScroll->setEnabled(true);
    } else {
        m_hScroll->setEnabled(false);
    }
}

void EditorWindow::multiply(int factor)
{
    QImage view;
    drawView(m_swap, m_viewColours, factor, view);
    m_canvas->setPicture(std::move(view));
    // A click toggles a checkable item by itself; without this loop, choosing the current factor
    // again would leave it unchecked.
    for (int i = 1; i <= kMaxZoom; ++i)
        m_multiply[size_t(i)]->setChecked(i == factor);
    m_zoom = factor;
}

void EditorWindow::resetToolButtons()
{
    for (int i = 0; i < kToolCount; ++i)
        m_buttons[size_t(i)]->setPicture(toolPicture(ToolKind(i), false));
}

void EditorWindow::toolButtonClicked(int index)
{
    const ToolKind previous = m_currentTool;
    // Button numbers start at 16, so button 16 is the tool of value 0.
    m_currentTool = ToolKind(index - 16);
    // Zoom only opens a menu: the previous tool stays current and its button keeps its pressed
    // picture.
    if (m_currentTool == ToolKind::Zoom) {
        popUpZoomMenu();
        m_currentTool = previous;
        return;
    }
    resetToolButtons();
    m_buttons[size_t(m_currentTool)]->setPicture(toolPicture(m_currentTool, true));
    // A tool without a cursor of its own leaves the last one in place.
    if (const std::optional<EditorCursor> cursor = cursorForTool(m_currentTool))
        m_canvas->setCursor(editorCursor(*cursor));
}

void EditorWindow::popUpZoomMenu()
{
    ToolButton* button = m_buttons[size_t(ToolKind::Zoom)];
    button->setPicture(toolPicture(ToolKind::Zoom, true));
    // Below the zoom button as the tool bar places it, measured from the
    // window's top rather than the tool bar's.
    m_zoomMenu->exec(m_client->mapToGlobal(QPoint(m_toolBox->x(), button->y() + button->height())));
    button->setPicture(toolPicture(ToolKind::Zoom, false));
    // exec returns after multiply has run for a chosen factor, so the limits below are worked out
    // from the new canvas size. Going back to 0 first puts the canvas at the viewport's corner.
    m_hScroll->setValue(0);
    m_vScroll->setValue(0);
    updateScrollBars();
}

void EditorWindow::paletteStripPressed(int button, QPoint position)
{
    if (position.x() >= kStripPictureWidth)
        return;
    // A press at (47, 23) falls in cell (4, 2), which holds entry 4 * 8 + 2 = 34.
    const std::optional<quint8> index = indexAt(m_smallPal, QPoint(position.x() / kStripCell, position.y() / kStripCell));
    if (!index)
        return;
    if (button == kLeftButton)
        setDrawingIndex(MouseSide::Left, *index);
    else if (button == kRightButton)
        setDrawingIndex(MouseSide::Right, *index);
}

void EditorWindow::beginToolEvent(int buttons)
{
    // A move with no button, or with both held, still reaches the tool but takes no undo copy and
    // marks no change.
    if (buttons != kLeftButton && buttons != kRightButton)
        return;
    m_imageChanged = true;
    // A stroke's first event keeps the picture from before the stroke.
    if (m_undoPending) {
        m_undo = m_swap;
        m_hasSnapshot = true;
        m_undoPending = false;
    }
}

void EditorWindow::canvasDown(int button, QPointF position)
{
    // Has to come before the tool runs, or the undo copy would already hold the stroke's first
    // pixels.
    beginToolEvent(button);
    m_tools[size_t(m_currentTool)]->mouseDown(*this, {button, position});
}

void EditorWindow::canvasMove(int buttons, QPointF position)
{
    beginToolEvent(buttons);
    m_tools[size_t(m_currentTool)]->mouseMove(*this, {buttons, position});
}

void EditorWindow::canvasUp(int button, QPointF position)
{
    // The next press starts a new stroke with its own undo copy.
    m_undoPending = true;
    m_tools[size_t(m_currentTool)]->mouseUp(*this, {button, position});
}

quint8 EditorWindow::drawingIndex(MouseSide side) const
{
    return side == MouseSide::Left ? m_leftIndex : m_rightIndex;
}

void EditorWindow::setDrawingIndex(MouseSide side, quint8 index)
{
    (side == MouseSide::Left ? m_leftIndex : m_rightIndex) = index;
    setSwatches();
}

void EditorWindow::redrawCanvas()
{
    // The size is unchanged at the same zoom, so the canvas's picture is redrawn in place rather
    // than replaced through setPicture.
    drawView(m_swap, m_viewColours, m_zoom, m_canvas->picture());
    m_canvas->update();
}

void EditorWindow::showSelector(const QRect& frame)
{
    m_selector->setGeometry(frame);
    m_selector->show();
    m_selector->raise();
}

void EditorWindow::hideSelector()
{
    m_selector->hide();
}

bool EditorWindow::selectorShown() const
{
    // isHidden reports the selector's own state, so the answer does not depend on whether the
    // window is on screen.
    return !m_selector->isHidden();
}

} // namespace quill
