#pragma once

#include <QIcon>

class QGroupBox;

namespace quill {

// Parts of the main window drawn here rather than by the style, which takes
// them from pictures: reading any picture loads every image plugin Qt has,
// and the window's first paint needs none of them.

// The open and closed folders of a directory list, drawn here rather than
// taken from the style: the style looks them up in the desktop's icon theme,
// thousands of file probes and the SVG and image plugins loaded before the
// window's first paint.
QIcon folderIcon(bool open);

// Gives the frame an etched border of two lines, dark and light, as the
// classic frame control has; the rest (its title, its children) the style
// draws as ever. Fusion draws its border from a picture.
void useEtchedFrame(QGroupBox* frame);

} // namespace quill
