#pragma once

#include <functional>

class QWidget;

namespace quill {

struct AppState;

// ChangeGameDir, from the Options window's "Change &Dir": asks for a new game
// directory through CarmaPath, storing each one confirmed before testing it,
// until one holds the game (then `showGame` moves the main window's lists
// there) or the user cancels (the directory in use stays, whatever was last
// stored). An unexpected failure is reported and deletes the configuration.
void changeGameDir(AppState& state, QWidget* parent, const std::function<void()>& showGame);

} // namespace quill
