#include "core/game/Launcher.h"

#include "core/pix/GamePaths.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace quill {

namespace {

const QString kHires = QStringLiteral("-hires");

bool opensForReading(const QString& path)
{
    QFile file(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly); // closed again at once
}

QString joined(const QString& dir, const QString& file, LaunchHost host)
{
    if (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        return dir + file;
    return dir + (host == LaunchHost::Windows ? QLatin1Char('\\') : QLatin1Char('/')) + file;
}

// The switch and the user's words, each one argument.
QStringList gameArguments(const Settings& settings, bool forDos)
{
    QStringList arguments;
    if (settings.launchSvga == 1)
        arguments.append(kHires);
    for (const QString& word : QProcess::splitCommand(settings.param)) {
        const QString kept = forDos ? withoutDosSeparators(word) : word;
        if (!kept.isEmpty())
            arguments.append(kept);
    }
    return arguments;
}

bool isBatchFile(const QString& gameFile)
{
    return gameFile.endsWith(QLatin1String(".BAT"), Qt::CaseInsensitive);
}

Result<LaunchCommand> onWindows(const LaunchRequest& request, const Runners& runners)
{
    if (!isBatchFile(request.gameFile))
        return LaunchCommand{joined(request.gameDir, request.gameFile, LaunchHost::Windows),
                             gameArguments(request.settings, false), request.gameDir};
    // A batch file runs only inside the command interpreter, which reads the
    // whole line again: the parameters reach it without its separators.
    const QString interpreter = runners.commandInterpreter.isEmpty() ? QStringLiteral("cmd.exe") : runners.commandInterpreter;
    return LaunchCommand{interpreter, QStringList{QStringLiteral("/c"), request.gameFile} + gameArguments(request.settings, true),
                         request.gameDir};
}

// Elsewhere Carmageddon 95 runs under wine, started as `wine FILE ARGS...`
// in the game directory. The DOS game runs in dosbox, which mounts the game
// directory as drive C: and types the command there:
//   dosbox -c "mount c \"<dir>\"" -c "c:" -c "<command line>"
// Inside DOS a command line is necessarily one string, read by DOS's own
// interpreter, so the parameters lose the characters that separate or
// redirect commands there.
Result<LaunchCommand> onUnix(const LaunchRequest& request, const Runners& runners)
{
    if (gameVersionFor(request.settings) == GameVersion::Windows) {
        if (runners.wine.isEmpty())
            return Error{QStringLiteral("wine was not found on the PATH.")};
        return LaunchCommand{runners.wine, QStringList{request.gameFile} + gameArguments(request.settings, false),
                             request.gameDir};
    }
    if (runners.dosbox.isEmpty())
        return Error{QStringLiteral("dosbox was not found on the PATH.")};
    Settings dos = request.settings;
    dos.param = withoutDosSeparators(dos.param);
    return LaunchCommand{runners.dosbox,
                         {QStringLiteral("-c"), QStringLiteral("mount c \"%1\"").arg(request.gameDir), QStringLiteral("-c"),
                          QStringLiteral("c:"), QStringLiteral("-c"), gameCommandLine(request.gameFile, dos)},
                         request.gameDir};
}

} // namespace

LaunchHost thisHost()
{
#ifdef Q_OS_WIN
    return LaunchHost::Windows;
#else
    return LaunchHost::Unix;
#endif
}

GameVersion gameVersionFor(const Settings& settings)
{
    return settings.useDosExe == 0 ? GameVersion::Windows : GameVersion::Dos;
}

QStringList gameFileCandidates(GameVersion version)
{
    if (version == GameVersion::Windows)
        return {QStringLiteral("Carm95.EXE")};
    return {QStringLiteral("Carma.EXE"), QStringLiteral("Carma.BAT"), QStringLiteral("CARMDEMO.EXE")};
}

std::optional<QString> findGameFile(const QString& gameDir, GameVersion version)
{
    if (gameDir.isEmpty())
        return std::nullopt;
    for (const QString& candidate : gameFileCandidates(version)) {
        const QString path = resolveGamePath(gameDir, candidate);
        if (opensForReading(path))
            return QFileInfo(path).fileName();
    }
    return std::nullopt;
}

QString gameCommandLine(const QString& gameFile, const Settings& settings)
{
    QString line = gameFile;
    if (settings.launchSvga == 1)
        line += QLatin1Char(' ') + kHires;
    return line + QLatin1Char(' ') + settings.param;
}

QString withoutDosSeparators(const QString& text)
{
    QString kept = text;
    kept.remove(QRegularExpression(QStringLiteral("[&|<>^]")));
    return kept;
}

Runners findRunners(LaunchHost host)
{
    if (host == LaunchHost::Windows)
        return {{}, {}, QStandardPaths::findExecutable(QStringLiteral("cmd"))};
    return {QStandardPaths::findExecutable(QStringLiteral("wine")), QStandardPaths::findExecutable(QStringLiteral("dosbox")), {}};
}

Result<LaunchCommand> launchCommandFor(const LaunchRequest& request, const Runners& runners)
{
    return request.host == LaunchHost::Windows ? onWindows(request, runners) : onUnix(request, runners);
}

Status startDetached(const LaunchCommand& command)
{
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setWorkingDirectory(command.workingDirectory);
#ifdef Q_OS_WIN
    // The game comes up maximised and in front, as it did from the old launcher.
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
        arguments->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        arguments->startupInfo->wShowWindow = SW_SHOWMAXIMIZED;
    });
#endif
    if (!process.startDetached())
        return Error{QStringLiteral("%1: %2").arg(command.program, process.errorString())};
    return {};
}

} // namespace quill
