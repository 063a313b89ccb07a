/*
 * Decides which button state draws, and fills the tool table indexed by ToolKind.
 */
#include "ui/editor/tools/Tools.h"

#include "ui/editor/tools/ColourPickerTool.h"
#include "ui/editor/tools/FillTool.h"
#include "ui/editor/tools/PencilTool.h"
#include "ui/editor/tools/SelectionTool.h"

namespace quill {

// Compares the whole sum, so left and right held together (3) draw with neither colour.
std::optional<MouseSide> drawingSide(int buttons)
{
    if (buttons == kLeftButton)
        return MouseSide::Left;
    if (buttons == kRightButton)
        return MouseSide::Right;
    return std::nullopt;
}

ToolSet makeTools()
{
    ToolSet tools;
    // Filled first, so the kinds not replaced below still have a tool and no entry is null.
    for (auto& tool : tools)
        tool = std::make_unique<InertTool>();
    tools[size_t(ToolKind::Pencil)] = std::make_unique<PencilTool>();
    tools[size_t(ToolKind::ColourPicker)] = std::make_unique<ColourPickerTool>();
    tools[size_t(ToolKind::Selection)] = std::make_unique<SelectionTool>();
    tools[size_t(ToolKind::Fill)] = std::make_unique<FillTool>();
    return tools;
}

} // namespace quill
