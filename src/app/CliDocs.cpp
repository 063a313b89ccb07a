/*
 * Builds two texts in memory from the same command table: a manual page in roff and a bash
 * completion script. Both walk the commands in table order and take option names from optionWords,
 * so a new command or option appears in each without a change here. The page's wording passes
 * through an escaping helper while its macros are added around it. The script is a fixed frame
 * into which lists gathered beforehand are spliced.
 */
#include "app/CliDocs.h"

#include "core/pix/Version.h"

namespace quill {

namespace {

// Text as roff shows it: a backslash or a dash would be read as an escape or
// a hyphen, and a line starting with a dot or a quote as a request.
QByteArray roff(QByteArray text)
{
    // Backslashes go first: the other way round, the backslash added for a dash would itself be
    // escaped. So "a\b-c" becomes "a\eb\-c".
    text.replace('\\', "\\e").replace('-', "\\-");
    QByteArray out;
    for (const QByteArray& line : text.split('\n')) {
        if (!out.isEmpty())
            out += '\n';
        // \& prints nothing, but it keeps the dot or quote from being the first character of the
        // line.
        out += (line.startsWith('.') || line.startsWith('\'') ? QByteArray("\\&") : QByteArray()) + line;
    }
    return out;
}

QByteArray optionUsage(const OptionWords& words)
{
    // A null value marks an option that takes none: dry-run then gives "\fB\-\-dry\-run\fR". The
    // value goes in without escaping, so it must hold no character that roff reads specially.
    return QByteArray("\\fB\\-\\-") + roff(words.name) + "\\fR" + (words.value ? QByteArray(" \\fI") + words.value + "\\fR" : "");
}

QByteArray commandEntry(const Command& command)
{
    QByteArray entry = QByteArray(".TP\n\\fB") + roff(command.name) + "\\fR \\fI" + roff(command.operands) + "\\fR";
    for (Option id : command.options)
        entry += " [" + optionUsage(optionWords(id, &command)) + ']';
    entry += '\n' + roff(command.summary) + '\n';
    return entry;
}

QByteArray optionEntries(std::span<const Command> commands)
{
    QByteArray text;
    for (Option id : allOptions()) {
        const OptionWords general = optionWords(id);
        text += ".TP\n" + optionUsage(general) + '\n' + roff(general.help) + '\n';
        // Where a command reads the option its own way, that reading too.
        for (const Command& command : commands) {
            const OptionWords own = optionWords(id, &command);
            // The first command whose help differs stands for all such commands, as the printed
            // sentence says. A second, different reading would not reach the page.
            if (own.help != general.help) {
                text += ".br\nWhen importing (" + roff(command.name) + " and the other commands that take pictures): " +
                        roff(own.help) + '\n';
                break;
            }
        }
    }
    return text;
}

} // namespace

QByteArray manPage(std::span<const Command> commands)
{
    QByteArray page = QByteArray(".TH QUILLMARK\\-CLI 1 \"\" \"Quillmark ") + roff(kVersionText) + "\" \"User Commands\"\n";
    page += ".SH NAME\nquillmark\\-cli \\- view, export, import and edit the PIX texture files of Carmageddon\n";
    page += ".SH SYNOPSIS\n\\fBquillmark\\-cli\\fR \\fICOMMAND\\fR \\fIOPERANDS\\fR... [\\fIoptions\\fR]\n.br\n"
            "\\fBquillmark\\-cli\\fR \\fB\\-\\-help\\fR | \\fICOMMAND\\fR \\fB\\-\\-help\\fR | \\fBhelp\\fR [\\fICOMMAND\\fR] | "
            "\\fB\\-\\-version\\fR\n";
    // Only the prose is given to roff(). A macro line passed through it would get \& before its
    // dot and be printed as text.
    page += ".SH DESCRIPTION\n" +
            roff("PIX files hold named 8-bit palettised frames, coloured by the game's palette files. Every change "
                 "to an existing PIX file holds the file's lock, keeps the file as it was in a .BAK backup beside it "
                 "the first time, and replaces the file in one step.") +
            "\n.PP\n" +
            roff("FRAME is a frame name (the first frame so named, as list shows it) or #N for the frame numbered N "
                 "from 0. Options go before or after the operands, as --name VALUE or --name=VALUE; after -- every "
                 "argument is an operand, even one that begins with -.") +
            '\n';
    page += ".SH COMMANDS\n";
    for (const Command& command : commands)
        page += commandEntry(command);
    page += ".SH OPTIONS\n" + optionEntries(commands);
    page += ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nThe help; after a command, that command's.\n";
    page += ".TP\n\\fB\\-\\-version\\fR\nThe program's version and licence.\n";
    page += ".SH EXIT STATUS\n" +
            roff("0 on success; 1 on a failure, with one line on standard error and no half-written file; 2 on a "
                 "usage error, with a line saying what is wrong.") +
            '\n';
    page += ".SH FILES\n.TP\n\\fBQUILLMRK.CFG\\fR\n" +
            roff("The stored game folder and launch settings, beside the programs, or in "
                 "~/.local/share/Quillmark/Quillmark when that folder cannot be written.") +
            '\n';
    page += ".SH COPYRIGHT\n" + roff("GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.") + '\n';
    return page;
}

QByteArray bashCompletion(std::span<const Command> commands)
{
    QByteArray names;
    QByteArray cases;
    QByteArray valued;
    for (const Command& command : commands) {
        names += QByteArray(names.isEmpty() ? "" : " ") + command.name;
        QByteArray words = "--help";
        for (Option id : command.options)
            words += QByteArray(" --") + optionWords(id).name;
        // One arm of the script's case: a command list with json as its only option gives: list)
        // options="--help --json" ;;
        cases += QByteArray("    ") + command.name + ") options=\"" + words + "\" ;;\n";
    }
    for (Option id : allOptions()) {
        const OptionWords words = optionWords(id);
        // Joined with | because the result serves as a case pattern, twice in the script. At least
        // one option must take a value, since bash rejects an empty pattern.
        if (words.value)
            valued += QByteArray(valued.isEmpty() ? "" : "|") + "--" + words.name;
    }
    // The loop looks for the command before the word being typed and steps over option values, so
    // in "--game DIR list" it finds list and not DIR. The arms for --game and --format must stay
    // ahead of the general one, as the first match wins. The format words are written out here,
    // not read from the table, so a new format has to be added by hand. Names are spliced in
    // unquoted and must be plain shell words.
    return QByteArray("# bash completion for quillmark-cli; made from the program's own option table.\n"
                      "_quillmark_cli()\n{\n"
                      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command= i\n"
                      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
                      "    case ${COMP_WORDS[i]} in\n"
                      "      " + valued + ") ((i++)) ;;\n"
                      "      --) break ;;\n"
                      "      -*) ;;\n"
                      "      *) command=${COMP_WORDS[i]}; break ;;\n"
                      "    esac\n"
                      "  done\n"
                      "  case $prev in\n"
                      "    --game) COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n"
                      "    --format) COMPREPLY=($(compgen -W 'gpl act jasc png' -- \"$cur\")); return ;;\n"
                      "    " + valued + ") COMPREPLY=(); return ;;\n"
                      "  esac\n"
                      "  local options=\"--help --version\"\n"
                      "  case $command in\n"
                      "    '') if [[ $cur != -* ]]; then COMPREPLY=($(compgen -W '" + names + " help' -- \"$cur\")); return; fi ;;\n"
                      "    help) COMPREPLY=($(compgen -W '" + names + "' -- \"$cur\")); return ;;\n" +
                      cases +
                      "  esac\n"
                      "  if [[ $cur == -* ]]; then\n"
                      "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
                      "  else\n"
                      "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                      "  fi\n"
                      "}\n"
                      "complete -o filenames -o bashdefault -F _quillmark_cli quillmark-cli\n");
}

} // namespace quill
