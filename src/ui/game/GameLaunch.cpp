#include "ui/game/GameLaunch.h"

#include "core/game/Launcher.h"
#include "ui/common/AppState.h"
#include "ui/common/MessageBoxes.h"

#include <QDir>

namespace quill {

namespace {

QString questionFor(GameVersion version)
{
    return version == GameVersion::Windows
               ? QStringLiteral("This will launch Carmageddon 95, are you sure that you want to continue?")
               : QStringLiteral("This will launch Carmageddon in MS-DOS Prompt, are you sure that you want to continue?");
}

QString failureFor(GameVersion version)
{
    return version == GameVersion::Windows
               ? QStringLiteral("Carmageddon EXE not found.  If you are use the DOS version, please alter the setting on the "
                                "options screen.")
               : QStringLiteral("Carmageddon EXE not found.  Try changing your Carmageddon path, this setting can be changed "
                                "from the options screen.");
}

// The game directory is the current one only while the launch runs.
class InGameDir {
public:
    explicit InGameDir(const AppState& state) : m_appDir(state.appDir), m_entered(QDir::setCurrent(state.carmaDir())) {}
    ~InGameDir()
    {
        if (!m_appDir.isEmpty())
            QDir::setCurrent(m_appDir);
    }
    InGameDir(const InGameDir&) = delete;
    InGameDir& operator=(const InGameDir&) = delete;

    bool entered() const { return m_entered; }

private:
    QString m_appDir;
    bool m_entered;
};

} // namespace

void launchGame(AppState& state, QWidget* parent)
{
    const GameVersion version = gameVersionFor(state.settings);
    const InGameDir inGame(state);
    const std::optional<QString> gameFile = inGame.entered() ? findGameFile(state.carmaDir(), version) : std::nullopt;
    if (!gameFile) {
        showMessage(parent, failureFor(version));
        return;
    }
    // What will run the game is settled before the question: a missing
    // runner, or a folder it cannot take, is told in its own words (the game
    // file is there, so "EXE not found" would mislead) and nothing is asked.
    const Result<LaunchCommand> command =
        launchCommandFor({thisHost(), state.carmaDir(), *gameFile, state.settings}, findRunners(thisHost()));
    if (!command) {
        showMessage(parent, command.error());
        return;
    }
    if (askYesNo(parent, questionFor(version)) != Answer::Yes)
        return;
    if (!startDetached(command.value()))
        showMessage(parent, failureFor(version));
}

} // namespace quill
