#pragma once

#include "ui/editor/tools/Tool.h"

#include <QCursor>
#include <QIcon>
#include <QImage>

#include <optional>

namespace quill {

inline constexpr int kToolPictureSize = 25;

// The picture of a tool button: raised on a flat face, or pressed, sunken on
// a stippled face with the drawing moved one pixel down and right.
QImage toolPicture(ToolKind tool, bool pressed);

// The canvas's four cursors, 32 x 32.
enum class EditorCursor { Pencil = 0, Dropper = 1, Crosshair = 2, PaintCan = 3 };
QCursor editorCursor(EditorCursor which);
QPoint cursorHotSpot(EditorCursor which);
QImage cursorPicture(EditorCursor which);

// The canvas cursor a tool sets; the zoom tool leaves the cursor as it is.
std::optional<EditorCursor> cursorForTool(ToolKind tool);

// The editor window's icon: a pencil over a palette.
QIcon editorIcon();

} // namespace quill
