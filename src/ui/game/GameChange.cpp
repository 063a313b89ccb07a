#include "ui/game/GameChange.h"

#include "ui/game/GameLocationDialog.h"
#include "ui/game/GameLocator.h"
#include "core/game/ConfigFile.h"
#include "core/game/GameDir.h"
#include "ui/common/AppState.h"
#include "ui/common/MessageBoxes.h"
#include "core/pix/GamePaths.h"

#include <QDir>
#include <QFileInfo>

namespace quill {

namespace {

QString unexpectedErrorText(const QString& description)
{
    return QStringLiteral("An Error has been reported.\r"
                          "The error message reported was:\r%1\r\r"
                          "This may make the program unstable.")
        .arg(description);
}

// The lists can only show a pixelmap folder that is there: a missing one is
// made, and the user hears of it either way, for when it cannot be made the
// lists stay on the folder they showed before.
void makePixelmapIfMissing(const QString& carmaDir, QWidget* parent)
{
    if (QFileInfo(resolveGamePath(carmaDir, QStringLiteral("data/pixelmap"))).isDir())
        return;
    const QString missing = QStringLiteral("%1 has no %2 folder for the game's PIX files")
                                .arg(carmaDir, QDir::toNativeSeparators(QStringLiteral("data/pixelmap")));
    const Result<QString> made = pixelmapDirFor(carmaDir);
    if (made)
        showMessage(parent, QStringLiteral("%1, so it was made:\r%2").arg(missing, made.value()));
    else
        showStop(parent,
                 QStringLiteral("%1, and it could not be made:\r%2\r\rThe file list stays where it was.").arg(missing, made.error()));
}

enum class Outcome { Changed, Cancelled };

// Errors are the unexpected failures; a directory failing the game test is
// not one, it only asks again.
Result<Outcome> askUntilFound(AppState& state, QWidget* parent)
{
    for (;;) {
        const std::optional<QString> answer = askForGameDir(state.proposedDir, parent);
        if (!answer)
            return Outcome::Cancelled;
        state.carmaDir() = withTrailingSeparator(*answer);
        if (const Status stored = writeConfigDir(state.configPath(), state.carmaDir()); !stored)
            return stored.failure();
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
    makePixelmapIfMissing(state.carmaDir(), parent);
    // The colour tables stay those of the old directory until something
    // loads them again.
    if (showGame)
        showGame();
}

} // namespace quill
