#pragma once

class QWidget;

namespace quill {

struct AppState;

// The main window's "&Launch Carmageddon": finds the version's executable in
// the game directory, asks, and starts the game there without waiting for it.
// The program's own directory is the current one again on every way out.
void launchGame(AppState& state, QWidget* parent);

} // namespace quill
