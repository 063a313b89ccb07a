#include "ui/game/GameChange.h"

#include "ui/game/CarmaPath.h"
#include "core/game/ConfigFile.h"
#include "core/game/GameDir.h"
#include "core/game/AppState.h"
#include "ui/common/MessageBoxes.h"
#include "core/pix/GamePaths.h"

namespace quill {

namespace {

QString unexpectedErrorText(const QString& description)
{
    return QStringLiteral("An Error has been reported.\r"
                          "The error message reported was:\r%1\r\r"
                          "This may make the program unstable.")
        .arg(description);
}

enum class Outcome { Changed, Cancelled };

// Errors are the unexpected failures; a directory failing the game test is
// not one, it only asks again.
Result<Outcome> askUntilFound(AppState& state, QWidget* parent)
{
    for (;;) {
        if (!askForGameDir(state, parent))
            return Outcome::Cancelled;
        state.carmaDir() = withTrailingSeparator(state.carmaDir());
        if (const Status stored = writeConfigDir(state.configPath(), state.carmaDir()); !stored)
            return Error{stored.error()};
        if (checkGameDir(state.carmaDir()))
            return Outcome::Changed;
        showMessage(parent, QStringLiteral("Carmageddon not found at path."));
    }
}

} // namespace

void changeGameDir(AppState& state, QWidget* parent, const std::function<void()>& showGame)
{
    // The window opens on the directory in use, selected.
    state.proposedDir = state.carmaDir();
    const QString remembered = state.carmaDir();

    const Result<Outcome> outcome = askUntilFound(state, parent);
    if (!outcome) {
        // The directory entered last stays in use; the lists stay where they are.
        showMessage(parent, unexpectedErrorText(outcome.error()));
        static_cast<void>(deleteConfig(state.configPath()));
        return;
    }
    if (outcome.value() == Outcome::Cancelled) {
        state.carmaDir() = remembered;
        return;
    }
    // The colour tables stay those of the old directory until something
    // loads them again.
    if (showGame)
        showGame();
}

} // namespace quill
