#include "app/CliEdit.h"

#include "app/Cli.h"
#include "app/CliCodecs.h"
#include "app/CliImport.h"
#include "core/exchange/ExternalEdit.h"
#include "core/pix/PixDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace quill {

namespace {

// The desktop's own opener of a file by its type. It may hand the file to a
// program and return at once, so its end says nothing about the picture's.
// On Windows the shell's explorer opens a file it is given with the program
// chosen for its type, without a command interpreter in between.
#ifdef Q_OS_WIN
constexpr char kDesktopOpener[] = "explorer.exe";
#else
constexpr char kDesktopOpener[] = "xdg-open";
#endif

// explorer ends with status 1 whether or not it found a program for the
// file; only the user, in the prompt after it, can say the picture is saved.
bool desktopOpenerIgnoresStatus(const QString& named)
{
#ifdef Q_OS_WIN
    return named.isEmpty();
#else
    static_cast<void>(named);
    return false;
#endif
}

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The user's word that the picture is saved: a line on standard input, or
// its end (a script that gives no input has nothing to wait for).
void waitForTheUser(const Console& console, const QString& workFile)
{
    std::fprintf(console.err(),
                 "quillmark-cli: %s is open in the desktop's program for PNG files. Save it there, then press Enter "
                 "here to take it back.\n",
                 shownPath(workFile).toLocal8Bit().constData());
    char line[256];
    static_cast<void>(std::fgets(line, sizeof line, stdin));
}

// --with names a program, or a program and its own arguments ("gimp
// --new-instance", words in quotes kept together): a program that hands the
// picture to a copy of itself already running, and ends at once, can be told
// not to. A name that is a program as it stands is taken whole, so a path
// with spaces needs no quotes.
QStringList editorCommand(const QString& named)
{
    if (named.isEmpty())
        return {QString::fromLatin1(kDesktopOpener)};
    // As a shell finds a program: a name without a slash on the PATH only.
    const QFileInfo whole(named);
    const bool isProgram = named.contains(QLatin1Char('/')) ? whole.isFile() && whole.isExecutable()
                                                            : !QStandardPaths::findExecutable(named).isEmpty();
    if (isProgram)
        return {named};
    const QStringList words = QProcess::splitCommand(named);
    return words.isEmpty() ? QStringList{named} : words;
}

// The editor's standard output goes where the command's errors go.
void outputToErrors(QProcess& process, std::FILE* errors)
{
#ifdef Q_OS_WIN
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(errors)));
    if (handle == INVALID_HANDLE_VALUE)
        return;
    // A child inherits only what is marked so.
    static_cast<void>(::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT));
    process.setCreateProcessArgumentsModifier([handle](QProcess::CreateProcessArguments* arguments) {
        arguments->startupInfo->dwFlags |= STARTF_USESTDHANDLES;
        arguments->startupInfo->hStdOutput = handle;
        arguments->startupInfo->hStdError = handle;
    });
#else
    const int fd = ::fileno(errors);
    process.setChildProcessModifier([fd] {
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
    });
#endif
}

// Runs the program on the work file, no shell between, and waits for it.
// Its own output goes to the command's error stream: standard output holds
// only what this command reports.
Status runEditor(const Console& console, const QString& named, const QString& workFile)
{
    QStringList command = editorCommand(named);
    const QString program = command.takeFirst();
    QProcess process;
    process.setProgram(program);
    process.setArguments(command << workFile);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    outputToErrors(process, console.err());
    std::fflush(console.out());
    process.start();
    if (!process.waitForStarted(-1))
        return Error{QStringLiteral("Cannot start %1: %2").arg(program, process.errorString())};
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return Error{QStringLiteral("%1 ended abnormally").arg(program)};
    if (process.exitCode() != 0 && !desktopOpenerIgnoresStatus(named))
        return Error{QStringLiteral("%1 ended with status %2").arg(program).arg(process.exitCode())};
    if (named.isEmpty())
        waitForTheUser(console, workFile);
    return {};
}

// A picture that is not taken back stays where the user saved it, so no
// work is lost; the line says where.
int keptBack(const Console& console, const QString& why, const QString& workFile, const QString& then = {})
{
    return console.fail(QStringLiteral("%1 Nothing was written; the picture is kept at %2%3.").arg(why, shownPath(workFile), then));
}

int nothingToTake(const Console& console, const ExternalEdit& edit, const QString& how)
{
    static_cast<void>(QFile::remove(edit.workFile));
    console.note(QStringLiteral("%1; %2 is as it was.\n").arg(how, edit.pixPath).toUtf8());
    return kExitOk;
}

QString refusalText(const EditResult& result)
{
    return result.plan.refusal == Refusal::None ? result.reason : refusalWithOptions(result.plan);
}

int written(const Console& console, const ExternalEdit& edit, const EditResult& result, const QString& report)
{
    switch (result.outcome) {
    case EditOutcome::Done:
        static_cast<void>(QFile::remove(edit.workFile));
        console.note(report.toUtf8());
        return kExitOk;
    case EditOutcome::ChangedMeanwhile:
        return keptBack(console, result.reason, edit.workFile, QStringLiteral(", for import to write over that change"));
    default:
        return keptBack(console, refusalText(result), edit.workFile);
    }
}

// The picture as the program left it, judged by the one import rule.
int takeBack(const Console& console, const ExternalEdit& edit, const std::optional<Palette>& game, const Invocation& call,
             const PictureCodecs& codecs)
{
    if (FileStamp::of(edit.workFile) == edit.taken)
        return nothingToTake(console, edit, QStringLiteral("The picture was not saved"));
    const ImportChoice choice = importChoice(call.match, call.dither, call.keepIndices, call.transparentIndex);
    const EditResult result = takeBackExternalEdit(edit, game, choice, codecs, call.resize ? EditSize::Picture : EditSize::Frame);
    if (result.outcome == EditOutcome::Unchanged)
        return nothingToTake(console, edit, QStringLiteral("The picture holds the frame's own pixels"));
    if (result.outcome != EditOutcome::NeedsColours)
        return written(console, edit, result, {});
    // Matching was asked for (the planner matches on request only).
    if (result.pixels.width == edit.baseline.width && result.pixels.height == edit.baseline.height
        && result.pixels.pixels == edit.baseline.pixels)
        return nothingToTake(console, edit, QStringLiteral("The matched picture holds the frame's own pixels"));
    return written(console, edit, commitExternalEdit(edit, result.pixels), matchReport(result.plan));
}

} // namespace

int runEdit(const Console& console, const PixDocument* document, const Invocation& call)
{
    const QString pixPath = call.operands[1];
    const Result<int> number = findFrame(document->index(), call.operands[2]);
    if (!number)
        return console.fail(number.error());
    const Result<QString> gameDir = importGameDir(call.gameDir, pixPath, call.paletteKind());
    if (!gameDir)
        return console.fail(gameDir.error());
    const Result<const PictureCodecs*> codecs = pictureCodecs(QStringLiteral("write PNG pictures"));
    if (!codecs)
        return console.fail(codecs.error());
    // Grey with no game known, as an export is; then the picture's index
    // values come back as they are, as import takes them.
    const Palette shown = loadGamePalette(gameDir.value(), call.paletteKind());
    const Result<ExternalEdit> edit = beginExternalEdit(pixPath, number.value(), shown, *codecs.value());
    if (!edit)
        return console.fail(edit.error());
    if (Status ran = runEditor(console, call.program, edit->workFile); !ran) {
        // A program that failed to start, or failed without saving, left no work to keep.
        if (FileStamp::of(edit->workFile) != edit->taken)
            return keptBack(console, ran.error() + QLatin1Char('.'), edit->workFile);
        static_cast<void>(QFile::remove(edit->workFile));
        return console.fail(QStringLiteral("%1; %2 is as it was.").arg(ran.error(), pixPath));
    }
    return takeBack(console, edit.value(), importPalette(gameDir.value(), call.paletteKind()), call, *codecs.value());
}

} // namespace quill
