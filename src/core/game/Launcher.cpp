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

// Splits text into words as a POSIX shell does, with no expansion of any
// kind: blanks separate words; '...' keeps everything as it is; "..." keeps
// all but a backslash before $ ` " \ or a newline; elsewhere a backslash
// keeps the next character as it is (a backslash-newline vanishes). A quote
// left open runs to the end of the text, a last lone backslash stays.
class PosixWords {
public:
    explicit PosixWords(const QString& text)
    {
        for (m_at = 0; m_at < text.size(); ++m_at)
            take(text);
        if (m_inWord)
            m_words.append(m_word);
    }
    const QStringList& words() const { return m_words; }

private:
    enum class Quote { None, Single, Double };

    void take(const QString& text)
    {
        const QChar c = text[m_at];
        if (m_quote == Quote::Single) {
            if (c == u'\'')
                m_quote = Quote::None;
            else
                m_word.append(c);
        } else if (m_quote == Quote::Double) {
            if (c == u'"')
                m_quote = Quote::None;
            else
                appendEscaped(text, c, u"$`\"\\\n");
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            endWord();
        } else if (c == u'\\' && m_at + 1 < text.size() && text[m_at + 1] == u'\n') {
            ++m_at; // a line joined to the next: no character, and no word yet
        } else {
            m_inWord = true;
            if (c == u'\'')
                m_quote = Quote::Single;
            else if (c == u'"')
                m_quote = Quote::Double;
            else
                appendEscaped(text, c, {});
        }
    }
    // A backslash before one of `escapable` (before anything when it is
    // empty) stands for that character; a newline escaped that way vanishes.
    void appendEscaped(const QString& text, QChar c, QStringView escapable)
    {
        const bool escapes = c == u'\\' && m_at + 1 < text.size() && (escapable.isEmpty() || escapable.contains(text[m_at + 1]));
        if (!escapes) {
            m_word.append(c);
            return;
        }
        ++m_at;
        if (text[m_at] != u'\n')
            m_word.append(text[m_at]);
    }
    void endWord()
    {
        if (m_inWord)
            m_words.append(m_word);
        m_word.clear();
        m_inWord = false;
    }

    QStringList m_words;
    QString m_word;
    qsizetype m_at = 0;
    bool m_inWord = false;
    Quote m_quote = Quote::None;
};

// The switch and the user's words, each one argument: split by the rules of
// the host's own command lines. Words that were nothing but DOS separators
// are dropped; an empty word quoted on purpose ('') is kept, as a shell keeps it.
QStringList gameArguments(const Settings& settings, LaunchHost host, bool forDos)
{
    QStringList arguments;
    if (settings.launchSvga == 1)
        arguments.append(kHires);
    const QStringList words = host == LaunchHost::Windows ? QProcess::splitCommand(settings.param) : PosixWords(settings.param).words();
    for (const QString& word : words) {
        const QString kept = forDos ? withoutDosSeparators(word) : word;
        if (!forDos || !kept.isEmpty())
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
                             gameArguments(request.settings, LaunchHost::Windows, false), request.gameDir};
    // A batch file runs only inside the command interpreter, which reads the
    // whole line again: the parameters reach it without its separators.
    const QString interpreter = runners.commandInterpreter.isEmpty() ? QStringLiteral("cmd.exe") : runners.commandInterpreter;
    return LaunchCommand{interpreter,
                         QStringList{QStringLiteral("/c"), request.gameFile} + gameArguments(request.settings, LaunchHost::Windows, true),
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
        return LaunchCommand{runners.wine, QStringList{request.gameFile} + gameArguments(request.settings, LaunchHost::Unix, false),
                             request.gameDir};
    }
    if (runners.dosbox.isEmpty())
        return Error{QStringLiteral("dosbox was not found on the PATH.")};
    // DOSBox reads the folder between the quotes of its mount command and has
    // no way to escape one inside it.
    if (request.gameDir.contains(QLatin1Char('"')))
        return Error{QStringLiteral("DOSBox cannot mount the game folder %1: its name holds a double quote (\"). "
                                    "Rename the folder, or move the game to one without it.")
                         .arg(request.gameDir)};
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
