#include "ui/game/GameLocator.h"

#include "ui/game/GameLocationDialog.h"
#include "core/game/ConfigFile.h"
#include "core/game/GameDir.h"
#include "ui/common/AppState.h"
#include "ui/common/MessageBoxes.h"
#include "core/pix/GamePaths.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>
#include <utility>

namespace quill {

namespace {

Status storeWithDefaults(const AppState& state)
{
    return writeConfigDefaults(state.configPath(), state.carmaDir());
}

// Everything up to a tested directory. Errors are the unexpected failures
// the start-up reports; a directory failing the game test is not one.
Result<StartupOutcome> locate(AppState& state, QWidget* parent)
{
    Result<Settings> read = readConfig(state.configPath());
    if (!read)
        return read.failure();
    state.settings = std::move(read.value());
    state.carmaDir() = absoluteGameDir(state.carmaDir());

    if (state.carmaDir().isEmpty()) {
        const std::optional<QString> answer = askForGameDir(state.proposedDir, parent);
        if (!answer)
            return StartupOutcome::Quit;
        state.carmaDir() = *answer;
        // Stored as entered (a relative one made absolute), before the
        // separator is added.
        if (const Status stored = storeWithDefaults(state); !stored)
            return stored.failure();
    }
    state.carmaDir() = withTrailingSeparator(state.carmaDir());

    while (!checkGameDir(state.carmaDir())) {
        showMessage(parent, QStringLiteral("Carmageddon not found at path."));
        const std::optional<QString> answer = askForGameDir(state.proposedDir, parent);
        if (!answer)
            return StartupOutcome::Quit;
        state.carmaDir() = withTrailingSeparator(*answer);
        if (const Status stored = storeWithDefaults(state); !stored)
            return stored.failure();
    }
    return StartupOutcome::Located;
}

QString startupErrorText(const QString& description)
{
    return QStringLiteral("An Error has been reported when starting up.\r"
                          "The error message reported was:\r%1\r\r"
                          "This may make the program unstable.")
        .arg(description);
}

Status makeDirectory(const QString& path)
{
    std::error_code error;
    if (!std::filesystem::create_directory(std::filesystem::path(path.toStdU16String()), error))
        return Error{QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
                                                  error ? QString::fromLocal8Bit(error.message().c_str())
                                                        : QStringLiteral("could not be created"))};
    return {};
}

} // namespace

StartupOutcome locateGameAtStartup(AppState& state, const QString& executableDir, QWidget* parent)
{
    state.appDir = appDirFor(executableDir);
    // The program's folder is current from here on, so that a relative game
    // folder, stored or typed at start-up or later in Change Dir, is always
    // taken from the one place: the folder that holds the configuration.
    static_cast<void>(QDir::setCurrent(state.appDir));
    const Result<StartupOutcome> outcome = locate(state, parent);
    if (outcome)
        return outcome.value();
    showMessage(parent, startupErrorText(outcome.error()));
    // The next start then behaves as a first start; a file that will not go
    // away leaves nothing more to do.
    static_cast<void>(deleteConfig(state.configPath()));
    return StartupOutcome::Failed;
}

Result<QString> pixelmapDirFor(const QString& carmaDir)
{
    const QString listed = resolveGamePath(carmaDir, QStringLiteral("data/pixelmap"));
    if (QFileInfo(listed).isDir())
        return listed;

    const QString data = resolveGamePath(carmaDir, QStringLiteral("DATA"));
    if (!QFileInfo(data).isDir())
        return Error{QStringLiteral("%1: the game's DATA folder does not exist.").arg(QDir::toNativeSeparators(data))};
    // Resolved like the listing, so a file named pixelmap in any case makes
    // the creation fail rather than sit beside a new folder.
    const QString created = resolveGamePath(carmaDir, QStringLiteral("DATA/PIXELMAP"));
    if (const Status made = makeDirectory(created); !made)
        return made.failure();
    return created;
}

} // namespace quill
