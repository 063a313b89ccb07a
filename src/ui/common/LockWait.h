#pragma once

#include <QString>

class QWidget;

namespace quill {

// Before the window rewrites or restores `pixPath`: returns at once when no
// other program holds the file's lock. Otherwise a small modal wait with
// Cancel stays up, the lock tried again now and then without waiting on it,
// until it is free (true) or the user cancels (false). The window's thread
// never sleeps on the lock, so the window keeps painting meanwhile. Any other
// failure returns true: the rewrite then meets it and says why.
bool waitWhileFileBusy(QWidget* parent, const QString& pixPath);

} // namespace quill
