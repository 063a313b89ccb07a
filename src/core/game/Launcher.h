#pragma once

#include "core/game/ConfigFile.h"
#include "core/pix/Result.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quill {

// What the launcher starts: Carmageddon 95, or the DOS game.
enum class GameVersion { Windows, Dos };

// Where the game is started: Windows runs the executables itself; other
// systems hand them to wine or dosbox.
enum class LaunchHost { Windows, Unix };

LaunchHost thisHost();

// UseDOSEXESetting 0 means the Windows version, any other value the DOS one.
GameVersion gameVersionFor(const Settings& settings);

// The version's executables in the order they are tried, as the launcher
// spells them.
QStringList gameFileCandidates(GameVersion version);

// The first candidate in `gameDir` that opens for reading, names matched
// without regard to case; given as the directory spells it.
std::optional<QString> findGameFile(const QString& gameDir, GameVersion version);

// The game's command line: the file, " -hires" when LaunchSVGASetting is 1,
// then one space and the parameters exactly as stored, so a command without
// parameters ends in a space.
QString gameCommandLine(const QString& gameFile, const Settings& settings);

// DOS reads & | < > ^ as command separators and redirections; text that
// must reach a DOS command line as plain words loses them.
QString withoutDosSeparators(const QString& text);

// The programs that run the game where it cannot run by itself, as found on
// the PATH; empty when missing.
struct Runners {
    QString wine;
    QString dosbox;
    QString commandInterpreter; // cmd.exe, for ".BAT" files on Windows
};
Runners findRunners(LaunchHost host);

struct LaunchRequest {
    LaunchHost host = LaunchHost::Unix;
    QString gameDir;  // CarmaDir
    QString gameFile; // as findGameFile gave it
    Settings settings;
};

struct LaunchCommand {
    QString program;
    QStringList arguments;
    QString workingDirectory;
    bool operator==(const LaunchCommand&) const = default;
};

// The process that starts the game. The user's parameters become separate
// arguments, split into words as the host's command lines split them (POSIX
// shell quoting and backslashes; on Windows its own rules) but never given to
// a shell, so they cannot start anything else. An Error, worded for the user,
// when the runner the game needs is missing or cannot take the game folder.
Result<LaunchCommand> launchCommandFor(const LaunchRequest& request, const Runners& runners);

// Starts the command without waiting for it; an Error when it cannot start.
Status startDetached(const LaunchCommand& command);

} // namespace quill
