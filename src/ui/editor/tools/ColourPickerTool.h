#pragma once

#include "ui/editor/tools/Tool.h"

namespace quill {

// Takes the palette entry under the pointer as a drawing colour, on the press
// and on every move with the button held; the one under the pointer at the
// release stays. Outside the picture there is no entry, and the colours stay.
class ColourPickerTool : public Tool {
public:
    void mouseDown(ToolHost& host, const CanvasEvent& event) override { pick(host, event); }
    void mouseMove(ToolHost& host, const CanvasEvent& event) override { pick(host, event); }

private:
    static void pick(ToolHost& host, const CanvasEvent& event);
};

} // namespace quill
