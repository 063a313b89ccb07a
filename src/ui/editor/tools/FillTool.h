#pragma once

#include "ui/editor/tools/Tool.h"

namespace quill {

// Fills the area around the pixel under the pointer that black pixels bound,
// on the press and on every move with the button held. Black is decided by
// index (the entries that are black in the palette), not by what the screen
// shows at the user's gamma, so the fill stops at the same pixels at every gamma.
class FillTool : public Tool {
public:
    void mouseDown(ToolHost& host, const CanvasEvent& event) override { fill(host, event); }
    void mouseMove(ToolHost& host, const CanvasEvent& event) override { fill(host, event); }

private:
    static void fill(ToolHost& host, const CanvasEvent& event);
};

} // namespace quill
