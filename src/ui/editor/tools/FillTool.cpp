/*
 * Floods the working picture from the pointer's pixel with the held button's palette index, then
 * has the host redraw the canvas.
 */
#include "ui/editor/tools/FillTool.h"

#include "core/pix/IndexOps.h"

namespace quill {

void FillTool::fill(ToolHost& host, const CanvasEvent& event)
{
    const std::optional<MouseSide> side = drawingSide(event.buttons);
    if (!side)
        return;
    floodFillBounded(host.workingPicture(), imagePixel(event.position, host.zoomFactor()), host.drawingIndex(*side),
                     host.fillBoundary());
    host.redrawCanvas();
}

} // namespace quill
