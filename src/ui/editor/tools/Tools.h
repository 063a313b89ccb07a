#pragma once

#include "ui/editor/tools/Tool.h"

#include <array>
#include <memory>

namespace quill {

using ToolSet = std::array<std::unique_ptr<Tool>, kToolCount>;

// One tool object per tool number, fresh for every opening of the editor.
ToolSet makeTools();

} // namespace quill
