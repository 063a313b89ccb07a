#pragma once

#include "ui/editor/tools/Tool.h"

namespace quill {

// Freehand drawing: a press paints the pixel under the pointer, a move joins
// the last painted point to the new one, so a fast drag leaves no gaps.
class PencilTool : public Tool {
public:
    void mouseDown(ToolHost& host, const CanvasEvent& event) override;
    void mouseMove(ToolHost& host, const CanvasEvent& event) override;

private:
    void paint(ToolHost& host, const CanvasEvent& event, bool joinLast);

    // In canvas pixels, not divided by the zoom.
    QPointF m_lastPoint;
};

} // namespace quill
