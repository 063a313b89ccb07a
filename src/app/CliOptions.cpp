/*
 * Parses one command's arguments into an Invocation and builds the help, both from one table of
 * option names, value words and texts. parseCommand registers the options a command lists with a
 * QCommandLineParser, then hands those it finds to take, which checks the value and sets the
 * field. commandPosition works with no command known, so it searches the whole table to tell an
 * option's value from the command's name. The help functions lay the same texts out in columns,
 * with a second wording for commands that take pictures in.
 */
#include "app/CliOptions.h"

#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>
#include <array>
#include <vector>

namespace quill {

namespace {

struct OptionText {
    Option id;
    const char* name;
    const char* value; // nullptr for a switch
    const char* help;
};

// Needs a row for every Option a command lists, because textOf does not check its search. The
// order of rows is the order of the general help and of allOptions. A null `value` makes the
// option a switch for the parser and also keeps commandPosition from skipping the argument after
// it.
constexpr OptionText kOptionTexts[] = {
    {Option::Game, "game", "DIR", "the game whose palettes colour the pictures (else the game stored by set-game)"},
    {Option::Menu, "menu", nullptr, "the menu palette instead of the default one"},
    {Option::Gamma, "gamma", "N", "brighten the colours by N (0 to 50, default 0)"},
    {Option::Png, "png", nullptr, "indexed PNG instead of BMP (a target named .png is PNG anyway)"},
    {Option::Alpha, "alpha", nullptr, "indexed PNG whose palette entry --transparent-index is transparent"},
    {Option::TransparentIndex, "transparent-index", "N", "with --alpha, the palette entry made transparent (0 to 255, default 0)"},
    {Option::Match, "match", nullptr,
     "match a picture's colours to the game's palette at gamma 0 (nearest by CIEDE2000)"},
    {Option::Dither, "dither", nullptr, "match, with Floyd-Steinberg dithering"},
    {Option::KeepIndices, "keep-indices", nullptr, "take a picture's index values as they are, whatever its colours"},
    {Option::Resize, "resize", nullptr, "a picture of another size resizes the frame to its own"},
    {Option::DryRun, "dry-run", nullptr, "show what would change and write nothing"},
    {Option::At, "at", "N", "put the new frame before frame N (0: first; default: after the last)"},
    {Option::To, "to", "N", "the place the frame moves to: N from 0, the frames between shifting by one"},
    {Option::With, "with", "PROGRAM",
     "the program the picture is opened with: a name on the PATH or a path, with arguments of its own if need be "
     "(\"gimp --new-instance\"; double quotes keep words together), run without a shell, the picture's path its last "
     "argument; default: the desktop's program for PNG files"},
    {Option::Force, "force", nullptr, "replace an existing OUT, keeping it as its .BAK backup"},
    {Option::Json, "json", nullptr, "print the index as JSON: index, name, width, height, offset"},
    {Option::Format, "format", "NAME",
     "gpl, act, jasc or png (a 16 x 16 swatch); else OUT's extension decides: .gpl, .act or .png"},
    {Option::Quiet, "quiet", nullptr, "print no match counts and no progress line, only results and failures"},
};

// The commands that take pictures in read two options otherwise than those
// that write pictures out: for them, these texts.
constexpr OptionText kImportTexts[] = {
    {Option::Game, "game", "DIR",
     "the game whose palette judges the pictures (else the game the PIX file lies in, else the game stored by "
     "set-game)"},
    {Option::TransparentIndex, "transparent-index", "N",
     "the index of transparent pixels, 0 to 255 (default 0): a matched picture's pixels of alpha below half get "
     "it, and no other pixel does unless its colour is exactly that entry's"},
};

// Takes the table by reference to keep its length, so both tables can be searched; null when `id`
// has no row.
template <std::size_t N>
const OptionText* findText(const OptionText (&texts)[N], Option id)
{
    const auto found = std::find_if(std::begin(texts), std::end(texts), [id](const OptionText& t) { return t.id == id; });
    return found == std::end(texts) ? nullptr : found;
}

const OptionText& textOf(Option id)
{
    return *findText(kOptionTexts, id);
}

// Judged by --match alone: a command gets the import wording only if it lists that option.
bool takesPictures(const Command& command)
{
    return std::find(command.options.begin(), command.options.end(), Option::Match) != command.options.end();
}

const OptionText& textOf(const Command& command, Option id)
{
    // kImportTexts needs rows only where the wording differs. Parsing reads the general rows, so a
    // row there must keep the same name and value word or the help would disagree with the parser.
    const OptionText* own = takesPictures(command) ? findText(kImportTexts, id) : nullptr;
    return own ? *own : textOf(id);
}

Result<int> wholeNumber(const QString& option, const QString& value, int low, int high)
{
    // toInt clears isNumber for empty text, for trailing letters and for values beyond int, so
    // these get the same message as a number out of range. Both bounds are allowed: from 0 to 255,
    // "255" passes and "256" fails.
    bool isNumber = false;
    const int number = value.toInt(&isNumber);
    if (!isNumber || number < low || number > high)
        return Error{QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"").arg(option).arg(low).arg(high).arg(value)};
    return number;
}

// A template so that a field of any type an int can be assigned to will do, an optional included.
// The target is left untouched on failure.
template <typename Target>
Status setNumber(Target& target, const char* option, const QString& value, int low, int high)
{
    const Result<int> number = wholeNumber(QString::fromLatin1(option), value, low, high);
    if (!number)
        return number.failure();
    target = number.value();
    return {};
}

Status take(Option id, const QString& value, Invocation& call)
{
    const char* name = textOf(id).name;
    switch (id) {
    case Option::Game:
        // An empty value must not pass: importGameDir reads an empty gameDir as no --game at all
        // and would go on to another game.
        if (value.isEmpty())
            return Error{QStringLiteral("--game needs a directory")};
        call.gameDir = value;
        return {};
    case Option::Menu: call.menu = true; return {};
    case Option::Png: call.png = true; return {};
    case Option::Alpha: call.alpha = true; return {};
    case Option::Match: call.match = true; return {};
    // Sets match as well, so the conflict test in parseCommand catches --dither with
    // --keep-indices by looking at match alone.
    case Option::Dither: call.match = call.dither = true; return {};
    case Option::KeepIndices: call.keepIndices = true; return {};
    case Option::Resize: call.resize = true; return {};
    case Option::DryRun: call.dryRun = true; return {};
    case Option::Force: call.force = true; return {};
    case Option::Json: call.json = true; return {};
    case Option::Quiet: call.quiet = true; return {};
    // Kept as typed; runPalette has choosePaletteFormat judge the name.
    case Option::Format: call.format = value; return {};
    case Option::Gamma: return setNumber(call.gamma, name, value, 0, kMaxGamma);
    case Option::TransparentIndex: return setNumber(call.transparentIndex, name, value, 0, 255);
    // A frame is named #N elsewhere, so --at #N means --at N.
    case Option::At: return setNumber(call.at, name, value.startsWith(QLatin1Char('#')) ? value.mid(1) : value, 0, kMaxFrames);
    case Option::To: return setNumber(call.to, name, value.startsWith(QLatin1Char('#')) ? value.mid(1) : value, 0, kMaxFrames);
    case Option::With:
        if (value.isEmpty())
            return Error{QStringLiteral("--with needs a program")};
        call.program = value;
        return {};
    }
    return {};
}

QString operandCount(const Command& command)
{
    // Tested first because kAnyNumber is -1 and would otherwise be printed as the upper bound.
    // Bounds of 1 and 3 give "1 to 3 operands".
    if (command.maxOperands == kAnyNumber)
        return QStringLiteral("at least %1 operands").arg(command.minOperands);
    if (command.minOperands == command.maxOperands)
        return command.minOperands == 1 ? QStringLiteral("1 operand") : QStringLiteral("%1 operands").arg(command.minOperands);
    return QStringLiteral("%1 to %2 operands").arg(command.minOperands).arg(command.maxOperands);
}

// `text` in lines of at most 79 columns, the first after `indent` spaces,
// the others after `hanging` spaces.
QByteArray wrapped(const QByteArray& text, int indent, int hanging)
{
    constexpr qsizetype kWidth = 79;
    QByteArray out;
    QByteArray line;
    int margin = indent;
    for (const QByteArray& word : text.split(' ')) {
        // The 1 is the space before the word. With a margin of 26 and 45 characters held, a word
        // of 7 reaches column 79 and fits, while one of 8 starts a new line. A word too long for
        // any line is not cut: it stands alone and overruns.
        if (!line.isEmpty() && margin + line.size() + 1 + word.size() > kWidth) {
            out += QByteArray(margin, ' ') + line + '\n';
            line.clear();
            margin = hanging;
        }
        line += (line.isEmpty() ? QByteArray() : QByteArray(" ")) + word;
    }
    // The loop writes a line only when the next word overflows it, so the last one is still held
    // here.
    if (!line.isEmpty())
        out += QByteArray(margin, ' ') + line + '\n';
    return out;
}

QByteArray wrapped(const QByteArray& text, int indent)
{
    return wrapped(text, indent, indent);
}

QByteArray optionLine(const char* name, const char* value, const char* help)
{
    constexpr int kHelpColumn = 26;
    QByteArray left = QByteArray("  --") + name + (value ? QByteArray(" ") + value : QByteArray());
    QByteArray text = wrapped(help, kHelpColumn);
    // The help already begins with 26 spaces, and the option is written over the first of them,
    // which keeps the help in its column. Two spaces must remain between: "  --transparent-index
    // N" has 23 characters and fits, but from 25 on the option gets a line of its own.
    if (left.size() + 2 <= kHelpColumn)
        text.replace(0, left.size(), left);
    else
        text.prepend(left + '\n');
    return text;
}

QByteArray synopsis(const Command& command)
{
    QByteArray line = QByteArray(command.name) + ' ' + command.operands;
    for (Option id : command.options) {
        const OptionText& text = textOf(id);
        line += QByteArray(" [--") + text.name + (text.value ? QByteArray(" ") + text.value : QByteArray()) + ']';
    }
    return line;
}

} // namespace

Result<ParsedCommand> parseCommand(const Command& command, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("this help"));
    parser.addOption(help);
    // Keeps each id beside its parser option, so values are taken in the order the command lists
    // them, whatever order they were typed in.
    std::vector<std::pair<Option, QCommandLineOption>> options;
    for (Option id : command.options) {
        const OptionText& text = textOf(id);
        // An empty value name makes a QCommandLineOption a switch; any other makes it demand a
        // value.
        options.emplace_back(id, QCommandLineOption(QString::fromLatin1(text.name), QString::fromLatin1(text.help),
                                                    text.value ? QString::fromLatin1(text.value) : QString()));
        parser.addOption(options.back().second);
    }
    // parse skips its first entry as the program's name, so one is put in front. Unlike process,
    // it returns on an error instead of ending the program.
    if (!parser.parse(QStringList{QStringLiteral("quillmark-cli")} + args))
        return Error{parser.errorText()};
    ParsedCommand parsed;
    // Comes before the checks of values and operand counts, so help is given without operands. An
    // unknown option has already failed in parse.
    if (parser.isSet(help)) {
        parsed.help = true;
        return parsed;
    }
    Invocation& call = parsed.call;
    for (const auto& [id, option] : options) {
        if (!parser.isSet(option))
            continue;
        // For an option given more than once, value returns the last one, and the earlier ones are
        // dropped unchecked.
        if (Status taken = take(id, parser.value(option), call); !taken)
            return taken.failure();
    }
    if (call.match && call.keepIndices)
        return Error{QStringLiteral("--keep-indices cannot go with --match or --dither")};
    const QStringList operands = parser.positionalArguments();
    // With the command's name at index 0, the first operand is operands[1], where the run
    // functions look for it. The count below uses the list without the name.
    call.operands = QStringList{QString::fromLatin1(command.name)} + operands;
    const auto given = int(operands.size());
    // kAnyNumber has to be ruled out before the comparison, since any count is greater than -1.
    if (given < command.minOperands || (command.maxOperands != kAnyNumber && given > command.maxOperands))
        return Error{QStringLiteral("%1 takes %2 (%3), not %4").arg(QLatin1String(command.name), operandCount(command),
                                                                  QLatin1String(command.operands)).arg(given)};
    return parsed;
}

qsizetype commandPosition(const QStringList& args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--"))
            return i + 1 < args.size() ? i + 1 : -1;
        // A lone - is a word and not an option, so it ends the search too.
        if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-"))
            return i;
        // A short option, or a --name=VALUE that carries its value, takes up just this one
        // argument.
        if (!arg.startsWith(QLatin1String("--")) || arg.contains(QLatin1Char('=')))
            continue;
        const QString name = arg.mid(2);
        const bool takesValue = std::any_of(std::begin(kOptionTexts), std::end(kOptionTexts), [&](const OptionText& t) {
            return t.value && name == QLatin1String(t.name);
        });
        // Steps over the value: in "--gamma 5 list" the 5 is skipped and the result is 2. If the
        // value is missing, the loop simply ends with -1.
        if (takesValue)
            ++i;
    }
    return -1;
}

QByteArray commandHelp(const Command& command)
{
    QByteArray text = QByteArray("Usage: quillmark-cli ") + command.name + ' ' + command.operands +
                      (command.options.empty() ? "" : " [options]") + "\n\n" + wrapped(command.summary, 0) + "\nOptions:\n";
    for (Option id : command.options) {
        const OptionText& option = textOf(command, id);
        text += optionLine(option.name, option.value, option.help);
    }
    // Added by hand because help has no row in the table; parseCommand registers it by hand as
    // well.
    text += optionLine("help", nullptr, "this help (also -h)");
    return text;
}

OptionWords optionWords(Option id, const Command* command)
{
    const OptionText& text = command ? textOf(*command, id) : textOf(id);
    return {text.name, text.value, text.help};
}

std::span<const Option> allOptions()
{
    // Static because the span returned only points into the array, which must outlive the call. It
    // is filled once, on first use.
    static const auto ids = [] {
        std::array<Option, std::size(kOptionTexts)> list{};
        std::transform(std::begin(kOptionTexts), std::end(kOptionTexts), list.begin(), [](const OptionText& t) { return t.id; });
        return list;
    }();
    return ids;
}

QByteArray programHelp(std::span<const Command> commands)
{
    QByteArray text = "Usage: quillmark-cli COMMAND OPERANDS... [options]\n\nCommands:\n";
    for (const Command& command : commands)
        text += wrapped(synopsis(command), 2, 4) + wrapped(command.summary, 6);
    text += "\nFRAME is a frame name (the first frame so named, as list shows it) or #N for the frame\n"
            "numbered N from 0. Options go before or after the operands, as --name VALUE or\n"
            "--name=VALUE; after -- every argument is an operand, even one that begins with -.\n"
            "\nOptions:\n";
    for (const OptionText& option : kOptionTexts) {
        const OptionText* imported = findText(kImportTexts, option.id);
        text += optionLine(option.name, option.value, option.help);
        // 26 is optionLine's help column, so the import wording lines up under the general one.
        if (imported)
            text += wrapped(QByteArray("when importing: ") + imported->help, 26);
    }
    text += optionLine("help", nullptr, "this help; after a command, that command's (also -h, and help COMMAND)");
    text += optionLine("version", nullptr, "the program's version");
    return text;
}

} // namespace quill
