#pragma once

#include <QString>

namespace quill {

// The game names its files in whatever case its CD had ("DATA\PIXELMAP",
// "data\reg\palettes\drrender.pal"). On a case-sensitive file system each
// component of `relative` is matched in `base` exactly first, then without
// regard to case. Components that do not exist are appended as given, so the
// result names where the file would be. `relative` may use '/' or '\'.
QString resolveGamePath(const QString& base, const QString& relative);

// Ensures a directory path ends in the host's separator, as the game
// directory and the program's own directory always do once set.
QString withTrailingSeparator(const QString& dir);

} // namespace quill
