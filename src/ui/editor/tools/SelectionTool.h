#pragma once

#include "ui/editor/tools/Tool.h"

#include <QPoint>
#include <QSize>

namespace quill {

// A dotted frame on the canvas from the press to the pointer while dragging,
// hidden by the first move with no button held. Nothing uses the selection.
class SelectionTool : public Tool {
public:
    void mouseDown(ToolHost& host, const CanvasEvent& event) override;
    void mouseMove(ToolHost& host, const CanvasEvent& event) override;

private:
    static bool hideUnlessDrawing(ToolHost& host, const CanvasEvent& event);
    QRect shownFrame() const;

    // The anchor is where the press was; the size runs from it and may be
    // negative when the pointer lies left of or above the anchor. It is never
    // 0: a pointer level with the anchor keeps the size it had.
    QPoint m_anchor;
    QSize m_size{1, 1};
};

} // namespace quill
