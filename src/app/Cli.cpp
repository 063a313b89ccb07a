/*
 * Takes a list of arguments to an exit code through one table of commands. The command's name is
 * found among the arguments and looked up, its row tells the parser which operands and options are
 * allowed, and the row's optional check may still refuse the call. Only then is the PIX file
 * parted from its backup, opened if the row asks for it, and handed to the row's function. The
 * same table supplies the help texts and the list given to callers, so a command is added by
 * adding a row. Functions whose row says PixRead::None receive a null document and must not use
 * it.
 */
#include "app/Cli.h"

#include "core/pix/PixDocument.h"

#include "app/CliAuthor.h"
#include "app/CliBatch.h"
#include "app/CliCodecs.h"
#include "app/CliCommon.h"
#include "app/CliEdit.h"
#include "app/CliImport.h"
#include "app/CliOptions.h"
#include "app/CliView.h"

#include "core/exchange/BackupParting.h"
#include "core/exchange/ExportNames.h"
#include "core/exchange/SetExport.h"
#include "core/exchange/TreeExport.h"
#include "core/game/ConfigFile.h"
#include "core/game/GameDir.h"
#include "core/game/SampleGame.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/FileIo.h"
#include "core/pix/GamePaths.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PngWriter.h"
#include "core/pix/SystemFiles.h"
#include "core/pix/Version.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <optional>

namespace quill {

namespace {

// The writer goes by the target's name: ".png" in any case is a PNG.
bool isPngName(const QString& path)
{
    return path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
}

// PNG is written by the core's own encoder: no need of the codecs module,
// whose Qt Gui took a command longer to load than a small frame takes to write.
Result<QByteArray> encodePng(const IndexedImage& image, QByteArrayView table, std::optional<quint8> transparentIndex = {})
{
    PngOptions options;
    options.transparentIndex = transparentIndex;
    return encodeIndexedPngFile(image, table, options);
}

// Takes the encoder's result, not its bytes, so a failed encoding is passed on before the target
// is touched.
Status writePngFile(const QString& target, const Result<QByteArray>& png)
{
    if (!png)
        return png.failure();
    return writeFileAtomically(target, png.value(), Durability::Unsynced);
}

Status writePng(const QString& target, const IndexedImage& image, QByteArrayView table, std::optional<quint8> transparentIndex = {})
{
    return writePngFile(target, encodePng(image, table, transparentIndex));
}

// "-" for a target: the picture goes to standard output, for a pipe.
int printPicture(const Console& console, const IndexedImage& image, const QByteArray& table, bool png)
{
    // Only the PNG encoder can fail; the BMP is wrapped in a Result so that both arms have one
    // type.
    const Result<QByteArray> encoded = png ? encodePng(image, table) : Result<QByteArray>(encodeBmp(image, table));
    if (!encoded)
        return console.fail(encoded.error());
    return console.printFile(encoded.value(), QStringLiteral("picture"));
}

// --alpha: an indexed PNG whose entry --transparent-index is transparent,
// wherever the picture goes.
int exportWithAlpha(const Console& console, const IndexedImage& image, const QByteArray& table, const FrameLocation& frame,
                    QString target, const Invocation& call)
{
    // With --alpha alone, entry 0 is the transparent one.
    const auto transparent = static_cast<quint8>(call.transparentIndex.value_or(0));
    // Tested before the folder, so "-" means standard output even where a folder of that name
    // exists.
    if (target == QLatin1String("-")) {
        const Result<QByteArray> encoded = encodePng(image, table, transparent);
        return encoded ? console.printFile(encoded.value(), QStringLiteral("picture")) : console.fail(encoded.error());
    }
    // For a folder the file name is made from the frame's name, always with png as its ending,
    // since this path writes nothing else.
    if (QFileInfo(target).isDir())
        target = QDir(target).filePath(defaultExportName(frame.name, QStringLiteral("png")));
    if (Status written = writePng(target, image, table, transparent); !written)
        return console.fail(written.error());
    return kExitOk;
}

// A PNG asked for under another name would be a file whose name lies about
// it (the writer goes by the name): refused before anything is read.
Status checkExport(const Invocation& call)
{
    // FILE is operand 1 and FRAME operand 2, so OUT is operand 3. The command's row asks for
    // exactly three, so it is there.
    const QString& target = call.operands[3];
    // Standard output has no name to judge, and in a folder the name is made later with the right
    // ending. So "--png" with "out.bmp" is refused, while "--png" with "-" or an existing folder
    // passes.
    const bool named = target != QLatin1String("-") && !QFileInfo(target).isDir();
    if ((call.png || call.alpha) && named && !isPngName(target))
        return Error{QStringLiteral("--%1 writes a PNG, so the target must end in .png, not \"%2\"")
                         .arg(call.alpha ? QStringLiteral("alpha") : QStringLiteral("png"), target)};
    // The option is asked whether it was given, not for its value: an explicit index 0 without
    // --alpha is refused too.
    if (call.transparentIndex && !call.alpha)
        return Error{QStringLiteral("--transparent-index goes with --alpha when exporting")};
    return {};
}

// The cases are taken in order: --alpha, standard output, then a file. The first two copy the
// frame's pixels into an image; the last encodes from the document's bytes. The document must not
// be null, which the row's PixRead::Mapped provides.
int exportFrame(const Console& console, const PixDocument* document, const Invocation& call)
{
    const FrameIndex& index = document->index();
    const QByteArrayView bytes = document->bytes();
    // FRAME is resolved against the index before any output is made, so an unknown frame leaves
    // the target alone.
    const Result<int> number = findFrame(index, call.operands[2]);
    if (!number)
        return console.fail(number.error());
    const FrameLocation& frame = index.frames[number.value()];
    QString target = call.operands[3];
    // This comes before the test for "-" because exportWithAlpha handles standard output and
    // folders itself; the other way round, --alpha would be lost in a pipe.
    if (call.alpha)
        return exportWithAlpha(console, readFramePixels(bytes, frame), colourTableFor(call), frame, target, call);
    if (target == QLatin1String("-"))
        return printPicture(console, readFramePixels(bytes, frame), colourTableFor(call), call.png);
    // The name must be complete before the writer is chosen below, since the choice goes by its
    // ending: with --png a folder gets a name in png and so the PNG writer, without it a name in
    // BMP and the BMP writer.
    if (QFileInfo(target).isDir())
        target = QDir(target).filePath(defaultExportName(frame.name, call.png ? QStringLiteral("png") : QStringLiteral("BMP")));
    // Straight from the mapped file: a BMP or PNG of any size costs no copy of the frame.
    const QByteArray table = colourTableFor(call);
    // A target called "x.PNG" gets a PNG even without --png. For a BMP the writer is also told
    // whether the bytes are mapped, as pages can be released only when they come from a mapping.
    const Status written = isPngName(target) ? writePngFile(target, encodeIndexedPngFrame(bytes, frame, table))
                                             : writeBmpFrameFile(target, bytes, frame, table,
                                                                 document->mapped() ? FramePages::Released : FramePages::Kept);
    if (!written)
        return console.fail(written.error());
    return kExitOk;
}

int exportSet(const Console& console, const PixDocument* document, const Invocation& call)
{
    // Made when missing, as export-all makes its own.
    const QString folder = call.operands[2];
    // A plain file in the folder's place gets its own message here; mkpath below would only report
    // that the folder cannot be made.
    if (QFileInfo(folder).exists() && !QFileInfo(folder).isDir())
        return console.fail(QStringLiteral("%1 is not a folder").arg(folder));
    // mkpath makes missing parents as well and succeeds when the folder is there already.
    if (!QDir().mkpath(folder))
        return console.fail(QStringLiteral("Cannot make the folder %1.").arg(QDir::toNativeSeparators(folder)));
    // The format can be unavailable, and that is found out before the first frame is written.
    const Result<FrameFileFormat> format = setFileFormat(call.png);
    if (!format)
        return console.fail(format.error());
    // The empty argument is the progress callback: nothing is told while the set is written.
    const Result<SetExportReport> report = exportAllFrames(document->bytes(), colourTableFor(call), folder, {}, format.value());
    if (!report)
        return console.fail(report.error());
    // A frame without pixels is named to the user but does not make the command fail.
    for (const QString& name : report->skipped)
        console.print(QStringLiteral("%1 not exported: it has no pixels\n").arg(name).toUtf8());
    return kExitOk;
}

// The row reads no PIX file, so the document is null and left unnamed. Dropping the first operand
// leaves DIR and OUTDIR.
int exportAll(const Console& console, const PixDocument*, const Invocation& call)
{
    return runExportAll(call.operands.mid(1), call.png, console);
}

// A set usually comes back from export-all, whose colours are those of the
// game the PIX file lies in; so that game comes before the stored one, as
// for every import.
int importSet(const Console& console, const PixDocument*, const Invocation& call)
{
    const QString pixPath = call.operands[1];
    // The folder is settled first because the palette is loaded from it. Both calls get the same
    // palette kind, so --menu cannot pick the game by one palette and judge the pictures by the
    // other.
    const Result<QString> game = importGameDir(call.gameDir, pixPath, call.paletteKind());
    if (!game)
        return console.fail(game.error());
    const SetImportOptions options{call.dryRun, importChoice(call.match, call.dither, call.keepIndices, call.transparentIndex),
                                   importPalette(game.value(), call.paletteKind())};
    return runImportSet(call.operands.mid(1), options, console);
}

int makeSample(const Console& console, const PixDocument*, const Invocation& call)
{
    const Status written = writeSampleGame(call.operands[1]);
    return written ? kExitOk : console.fail(written.error());
}

// Only a folder that holds both palettes is stored: every import judges its
// pictures by the stored game, and one without palettes would have them all
// taken by their index values alone. The path is stored clean ("/x/", not
// "/../x/"), as the windowed program shows it.
int setGame(const Console& console, const PixDocument*, const Invocation& call)
{
    // The path as typed is kept for the message; the cleaned one is what gets checked and stored.
    const QString given = call.operands[1];
    const QString clean = cleanAbsolutePath(given);
    // Both palettes are required, and the first one missing is named. Nothing has been written by
    // then, so the stored folder stays as it was.
    for (const char* palette : {kDefaultPalettePath, kMenuPalettePath}) {
        if (!QFileInfo(resolveGamePath(clean, QString::fromLatin1(palette))).isFile())
            return console.fail(QStringLiteral("%1 is not a game folder, so nothing was stored: a game folder holds the game's "
                                               "palettes, data/reg/palettes/drrender.pal and data/reg/palettes/draceflc.pal "
                                               "(in any case of letters); %2 is not there.")
                                    .arg(given, QString::fromLatin1(palette)));
    }
    const QString config = configPath();
    const QString dir = withTrailingSeparator(QDir::toNativeSeparators(clean));
    // QFileInfo gives size 0 for a missing file, so a missing and an empty configuration both take
    // the defaults together with the folder; one with content has the folder written into it.
    const bool stored = QFileInfo(config).size() > 0;
    const Status written = stored ? writeConfigDir(config, dir) : writeConfigDefaults(config, dir);
    return written ? kExitOk : console.fail(written.error());
}

using enum Option;
// The options each command accepts, referred to by its row in the table. They live as long as the
// program does, so the rows can point at them without owning a copy.
constexpr Option kList[] = {Json};
constexpr Option kExport[] = {Game, Menu, Gamma, Png, Alpha, TransparentIndex};
// There is no --alpha here, so transparent entries can be had from a single export only.
constexpr Option kExportSet[] = {Game, Menu, Gamma, Png};
// No game or palette can be chosen here, as the colours follow from where DIR lies.
constexpr Option kExportAll[] = {Png, Quiet};
constexpr Option kImport[] = {Game, Menu, Match, Dither, KeepIndices, TransparentIndex, Resize, Quiet};
constexpr Option kImportSet[] = {Game, Menu, Match, Dither, KeepIndices, TransparentIndex, DryRun, Quiet};
constexpr Option kAdd[] = {Game, Menu, Match, Dither, KeepIndices, TransparentIndex, At, Quiet};
constexpr Option kPack[] = {Game, Menu, Match, Dither, KeepIndices, TransparentIndex, Force, Quiet};
constexpr Option kPalette[] = {Game, Menu, Format};
constexpr Option kMove[] = {To};
constexpr Option kEdit[] = {With, Game, Menu, Match, Dither, KeepIndices, TransparentIndex, Resize, Quiet};
constexpr std::span<const Option> kNoOptions{};

// A row holds the name, the operands as shown in help, their least and greatest number, the
// options, the help text, how FILE is read, an optional check and the function to run. The operand
// text also steers behaviour: runWithPix parts a file from its backup only when that text begins
// with "FILE". A function that uses the document needs PixRead::Mapped, or it is called with null.
const Command kCommands[] = {
    {"list", "FILE", 1, 1, kList,
     "One line per frame: its number from 0, its name and its size (width x height), separated by TABs; control "
     "characters in a name are escaped (\\t, \\n, \\xNN, a backslash as \\\\), so a frame is always one line. "
     "With --json the index as a JSON array.",
     PixRead::Mapped, nullptr, runList},
    {"export", "FILE FRAME OUT", 3, 3, kExport,
     "One frame as an 8-bit BMP (or indexed PNG: OUT named .png, --png or --alpha). OUT is a file, a folder (the "
     "frame's name is used) or - for standard output.",
     PixRead::Mapped, checkExport, exportFrame},
    {"export-set", "FILE OUTDIR", 2, 2, kExportSet, "Every frame of FILE into OUTDIR, named after its frame.",
     PixRead::Mapped, nullptr, exportSet},
    {"import", "FILE FRAME PICTURE", 3, 3, kImport,
     "Replaces the frame's pixels with a BMP's or PNG's (the first change keeps FILE as its .BAK backup). A picture "
     "whose colours are not the game's palette is refused unless --match or --keep-indices is given; one of "
     "another size unless --resize is. PICTURE - is standard input.",
     PixRead::Mapped, nullptr, runImport},
    {"add", "FILE NAME PICTURE", 3, 3, kAdd,
     "Adds a frame called NAME (1 to 12 visible ASCII characters, no '!') made of the picture (- for standard "
     "input), judged as import judges it.",
     PixRead::None, nullptr, runAdd},
    {"remove", "FILE FRAME", 2, 2, kNoOptions, "Removes the frame; the last frame of a file stays.", PixRead::None,
     nullptr, runRemove},
    {"rename", "FILE FRAME NEWNAME", 3, 3, kNoOptions, "Gives the frame a new name, valid as add's NAME and not another frame's.",
     PixRead::None, nullptr, runRename},
    {"move", "FILE FRAME", 2, 2, kMove,
     "Moves the frame to place N (0 is first) with --to N, the frames between shifting by one; each frame's bytes "
     "stay as they are.",
     PixRead::None, checkMove, runMove},
    {"edit", "FILE FRAME", 2, 2, kEdit,
     "Opens the frame, as an indexed PNG in the game's palette at gamma 0, in another program (--with, else the "
     "desktop's program for PNG files, whose opener returns at once: then Enter on standard input says the picture "
     "is saved), waits for it to end, and imports the picture when it was changed, as import does.",
     PixRead::Mapped, nullptr, runEdit},
    {"pack", "OUT PICTURE...", 2, kAnyNumber, kPack,
     "Makes a new PIX file of the pictures, in order, each frame named after its file (bricks.png gives "
     "BRICKS.PIX). An existing OUT is refused unless --force is given.",
     PixRead::None, nullptr, runPack},
    {"restore", "FILE", 1, 1, kNoOptions, "Puts the .BAK backup back in place of FILE and deletes it.", PixRead::None,
     nullptr, runRestore},
    {"export-all", "DIR OUTDIR", 2, 2, kExportAll,
     "Every PIX file under DIR (any depth) into OUTDIR/<folder>/<file name>/, with a manifest.json; colours from "
     "the game above DIR, else grey.",
     PixRead::None, nullptr, exportAll},
    {"import-set", "FILE DIR", 2, 2, kImportSet,
     "Every frame of FILE from DIR's pictures, by its manifest.json or the export names, in one rewrite; every "
     "picture is judged as by import before anything is written.",
     PixRead::None, nullptr, importSet},
    {"palette", "OUT", 1, 1, kPalette,
     "The game's palette at gamma 0 as a GIMP palette (.gpl), an Adobe colour table (.act), a JASC palette "
     "(--format jasc) or a 16 x 16 swatch PNG (.png); OUT may be - with --format.",
     PixRead::None, nullptr, runPalette},
    {"thumbnail", "FILE OUT SIZE", 3, 3, kNoOptions,
     "The first frame as a PNG of at most SIZE x SIZE pixels, for file managers, written into OUT as it is, or "
     "to standard output for -.",
     PixRead::None, nullptr, runThumbnail},
    {"make-sample", "DIR", 1, 1, kNoOptions, "Writes the sample game into DIR.", PixRead::None, nullptr, makeSample},
    {"set-game", "DIR", 1, 1, kNoOptions,
     "Stores DIR, a game folder (one that holds data/reg/palettes/drrender.pal and draceflc.pal), as the game "
     "directory of quillmark.",
     PixRead::None, nullptr, setGame},
};

// The match is exact, so "List" is not "list". An unknown name gives null, and so does "help",
// which has no row and is handled by the callers.
const Command* commandNamed(const QString& name)
{
    for (const Command& command : kCommands) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

// Commands look at the file in place. The import only judges its picture by
// the frame it finds in these bytes: its rewrite finds the frame again in the
// file as read under the file's lock, and the rename it ends with leaves a
// mapping of the old file whole.
int runWithPix(const Console& console, const Command& command, const Invocation& call)
{
    // A file left one with its backup by a crash is parted from it before
    // any command reads it; one that cannot be parted reads the same.
    if (QByteArrayView(command.operands).startsWith("FILE") && call.operands.size() > 1 && QFileInfo(call.operands[1]).isFile())
        static_cast<void>(partFromBackup(call.operands[1]));
    // Such a command opens what it needs by itself, or has no PIX file at all, as set-game.
    if (command.read == PixRead::None)
        return command.run(console, nullptr, call);
    // The document is owned here and lent as a plain pointer, so it and views of its bytes are
    // good only until the command returns.
    const Result<PixDocumentPtr> document = PixDocument::open(call.operands[1], DocumentBytes::Mapped);
    if (!document)
        return console.fail(document.error());
    return command.run(console, document.value().get(), call);
}

// "help" and "help COMMAND", beside --help.
int showHelp(const Console& console, const QStringList& operands)
{
    // This also keeps operands.first() below from being called on an empty list.
    if (operands.isEmpty()) {
        console.print(programHelp(kCommands));
        return kExitOk;
    }
    const Command* command = commandNamed(operands.first());
    // "help list export" is refused as well, with both words in the message, instead of answering
    // for the first one alone.
    if (!command || operands.size() > 1)
        return console.usage(QStringLiteral("help takes one command's name, not \"%1\"").arg(operands.join(QLatin1Char(' '))));
    console.print(commandHelp(*command));
    return kExitOk;
}

} // namespace

// The span refers to the static table, so it may be kept for as long as the program runs.
std::span<const Command> cliCommands()
{
    return kCommands;
}

// Output and error streams are parameters, so a caller can catch what is printed. The result is
// the exit code; the function does not end the process itself.
int runCli(const QStringList& args, std::FILE* out, std::FILE* err)
{
    // This console is used until the options are parsed, when --quiet is not known yet; the
    // command itself gets another one below.
    const Console console(out, err);
    // A negative position means that no argument is a command's name. Only then are --help and
    // --version looked for here, and help wins when both are given.
    const qsizetype at = commandPosition(args);
    if (at < 0) {
        if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h")))
            return showHelp(console, {});
        if (args.contains(QLatin1String("--version"))) {
            console.print(QByteArray("quillmark-cli ") + kVersionText + '\n' + kLicenceText);
            return kExitOk;
        }
        return console.usage(args.isEmpty() ? QStringLiteral("no command given") : QStringLiteral("no command given, only options"));
    }
    // Only the name is taken out of the copy, so options that stood before it are parsed along
    // with those after it.
    QStringList rest = args;
    const QString name = rest.takeAt(at);
    // Taken before the lookup, which would call it an unknown command.
    if (name == QLatin1String("help"))
        return showHelp(console, rest);
    const Command* command = commandNamed(name);
    if (!command)
        return console.usage(QStringLiteral("unknown command %1").arg(name));

    // The row is needed first, because the options and the number of operands that are valid
    // depend on it.
    const Result<ParsedCommand> parsed = parseCommand(*command, rest);
    if (!parsed)
        return console.usage(parsed.error(), name);
    // Comes before the check below, so asking for a command's help is not answered with a
    // complaint about its other arguments.
    if (parsed->help) {
        console.print(commandHelp(*command));
        return kExitOk;
    }
    // Most rows have none. A refusal counts as wrong usage and names the command, unlike a failure
    // while it runs.
    if (command->check) {
        if (Status fits = command->check(parsed->call); !fits)
            return console.usage(fits.error(), name);
    }
    // A second console carries --quiet from here on, so the usage errors above are printed whether
    // or not it was given.
    return runWithPix(Console(out, err, parsed->call.quiet), *command, parsed->call);
}

} // namespace quill
