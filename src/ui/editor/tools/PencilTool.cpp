/*
 * Paints palette indices straight into the host's working picture; press and move share one
 * routine and differ only in whether a joining line is drawn.
 */
#include "ui/editor/tools/PencilTool.h"

#include "core/pix/IndexOps.h"

namespace quill {

void PencilTool::mouseDown(ToolHost& host, const CanvasEvent& event)
{
    paint(host, event, false);
}

void PencilTool::mouseMove(ToolHost& host, const CanvasEvent& event)
{
    paint(host, event, true);
}

void PencilTool::paint(ToolHost& host, const CanvasEvent& event, bool joinLast)
{
    const std::optional<MouseSide> side = drawingSide(event.buttons);
    if (!side)
        return;
    const quint8 index = host.drawingIndex(*side);
    const int zoom = host.zoomFactor();
    const QPoint target = imagePixel(event.position, zoom);
    if (joinLast)
        drawLine(host.workingPicture(), imagePixel(m_lastPoint, zoom), target, index);
    setIndexClipped(host.workingPicture(), target, index);
    host.redrawCanvas();
    // Events that return early leave this alone, so drawing resumes from the last painted point.
    m_lastPoint = event.position;
}

} // namespace quill
