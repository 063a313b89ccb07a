#pragma once

namespace quill {

// Shown in the main window's caption and by `quillmark-cli --version`.
inline constexpr const char* kVersionText = "Public Beta #3";

} // namespace quill
