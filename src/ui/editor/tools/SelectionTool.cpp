/*
 * Turns a press and the drag after it into a frame on whole canvas pixels, held as an anchor and a
 * signed size. Both handlers ask hideUnlessDrawing() first, so anything but a lone left or right
 * button takes the frame away.
 */
#include "ui/editor/tools/SelectionTool.h"

#include <cmath>

namespace quill {

bool SelectionTool::hideUnlessDrawing(ToolHost& host, const CanvasEvent& event)
{
    if (drawingSide(event.buttons))
        return false;
    if (host.selectorShown())
        host.hideSelector();
    return true;
}

void SelectionTool::mouseDown(ToolHost& host, const CanvasEvent& event)
{
    if (hideUnlessDrawing(host, event))
        return;
    // Floor rather than a plain cast: -0.5 belongs to pixel -1, where a cast would give 0.
    m_anchor = QPoint(int(std::floor(event.position.x())), int(std::floor(event.position.y())));
    m_size = QSize(1, 1);
    host.showSelector(shownFrame());
}

void SelectionTool::mouseMove(ToolHost& host, const CanvasEvent& event)
{
    if (hideUnlessDrawing(host, event))
        return;
    const int x = int(std::floor(event.position.x()));
    const int y = int(std::floor(event.position.y()));
    if (x != m_anchor.x())
        m_size.setWidth(x - m_anchor.x());
    if (y != m_anchor.y())
        m_size.setHeight(y - m_anchor.y());
    host.showSelector(shownFrame());
}

QRect SelectionTool::shownFrame() const
{
    // A frame dragged backwards is shown from the pointer to the anchor.
    const int left = m_size.width() < 0 ? m_anchor.x() + m_size.width() : m_anchor.x();
    // Anchor y 10 with height -4 gives top 6 and a shown height of 4.
    const int top = m_size.height() < 0 ? m_anchor.y() + m_size.height() : m_anchor.y();
    return {left, top, std::abs(m_size.width()), std::abs(m_size.height())};
}

} // namespace quill
