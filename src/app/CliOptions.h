#pragma once

#include "app/CliCommon.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QStringList>

#include <span>

namespace quill {

class PixDocument;

// The command line's grammar: which options each command takes, how they
// are parsed (QCommandLineParser, so --opt=value, -- and -h work everywhere)
// and the help that is printed from the same table.

enum class Option {
    Game,
    Menu,
    Gamma,
    Png,
    Alpha,
    TransparentIndex,
    Match,
    Dither,
    KeepIndices,
    Resize,
    DryRun,
    At,
    Force,
    Json,
    Format,
    Quiet,
};

inline constexpr int kAnyNumber = -1;

// How a command sees the PIX file it names first, read before it runs.
enum class PixRead {
    None,   // reads it itself, or names none
    Mapped, // looked at in place; a rewrite reads the file again under its lock
};

struct Command {
    const char* name;
    const char* operands; // as the usage line names them: "FILE FRAME OUT"
    int minOperands;
    int maxOperands; // or kAnyNumber
    std::span<const Option> options;
    const char* summary; // for the help, one sentence or a few
    PixRead read;
    // Checks the operands and options together before anything is read; an
    // Error is a usage error. May be null.
    Status (*check)(const Invocation& call);
    // `document` is the PIX file opened as `read` says; null with PixRead::None.
    int (*run)(const Console& console, const PixDocument* document, const Invocation& call);
};

// What a command's parser found; `help` when -h or --help was among the
// arguments, which then are not checked further.
struct ParsedCommand {
    Invocation call;
    bool help = false;
};

// Parses the arguments after the command's name. An option the command does
// not take, a missing or malformed value, or the wrong number of operands is
// an Error whose text is the usage message.
Result<ParsedCommand> parseCommand(const Command& command, const QStringList& args);

// Where the command's name lies: the first argument that is neither an option
// nor the value of one (options may come before it); -1 when there is none.
qsizetype commandPosition(const QStringList& args);

QByteArray commandHelp(const Command& command);
QByteArray programHelp(std::span<const Command> commands);

// An option as the help names it, for the manual page and the shell's
// completion, which are made from the same table.
struct OptionWords {
    const char* name;  // without the dashes
    const char* value; // nullptr for a switch
    const char* help;  // as `command` uses it, or the general text without one
};
OptionWords optionWords(Option id, const Command* command = nullptr);
std::span<const Option> allOptions();

} // namespace quill
