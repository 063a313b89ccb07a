#pragma once

#include <QFont>

namespace quill {

// The windows were drawn in "MS Sans Serif" 8 points; where that font is
// missing the nearest common sans serif stands in.
QFont regularFont();
QFont boldFont();

} // namespace quill
