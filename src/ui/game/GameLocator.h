#pragma once

#include "core/pix/Result.h"

#include <QString>

class QWidget;

namespace quill {

struct AppState;

enum class StartupOutcome {
    Located, // state.carmaDir() holds a tested game directory ending in a separator
    Quit,    // the user cancelled the game-location window: end the program at once
    Failed,  // an unexpected failure was reported and the configuration deleted
};

// LocateGameAtStartup. Fixes state.appDir for the executable's folder, reads
// the configuration into state.settings and, when no directory is stored or
// the stored one fails the game test, asks for one through CarmaPath until a
// directory passes or the user cancels. Every confirmed directory is written
// with the default settings before it is tested; the settings in memory keep
// what was read. On Located the caller points its directory list at
// pixelmapDirFor(state.carmaDir()).
StartupOutcome locateGameAtStartup(AppState& state, const QString& executableDir, QWidget* parent);

// The game's data/pixelmap folder, names matched without regard to case.
// When it is missing, only its last level is created, inside the game's
// existing DATA folder; an Error when the folder can be neither found nor
// created.
Result<QString> pixelmapDirFor(const QString& carmaDir);

} // namespace quill
