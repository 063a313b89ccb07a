/*
 * Maps the pointer to a pixel of the working picture and gives its index, not its shown colour, to
 * the pressed button's side.
 */
#include "ui/editor/tools/ColourPickerTool.h"

#include "core/pix/IndexOps.h"

namespace quill {

void ColourPickerTool::pick(ToolHost& host, const CanvasEvent& event)
{
    const std::optional<MouseSide> side = drawingSide(event.buttons);
    if (!side)
        return;
    const std::optional<quint8> index = indexAt(host.workingPicture(), imagePixel(event.position, host.zoomFactor()));
    if (index)
        host.setDrawingIndex(*side, *index);
}

} // namespace quill
