#include "app/Cli.h"

#include "app/CliBatch.h"
#include "app/CliImport.h"
#include "images/BatchExport.h"
#include "images/PngExchange.h"

#include "core/exchange/ExportNames.h"
#include "core/exchange/PixRewrite.h"
#include "core/exchange/SetExport.h"
#include "core/game/ConfigFile.h"
#include "core/game/GameDir.h"
#include "core/game/SampleGame.h"
#include "core/pix/GamePaths.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/FileIo.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"
#include "core/pix/SystemFiles.h"
#include "core/pix/Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>

namespace quill {

namespace {

const char* const kUsage =
    "Usage: quillmark-cli COMMAND ...\n"
    "\n"
    "  list FILE                         one line per frame: index, name, size\n"
    "  export FILE FRAME OUT [options]   one frame as BMP; OUT is a file, a folder or -\n"
    "                                    (standard output)\n"
    "  export-set FILE OUTDIR [options]  every frame as BMP into OUTDIR\n"
    "  import FILE FRAME PICTURE         replace the frame's pixels with a BMP's or PNG's\n"
    "                                    (the first change keeps FILE's backup as .BAK);\n"
    "                                    a picture whose colours are not the game's palette\n"
    "                                    is refused unless --match or --keep-indices is given\n"
    "  restore FILE                      put the .BAK backup back and delete it\n"
    "  make-sample DIR                   write the sample game into DIR\n"
    "  set-game DIR                      store DIR as the game directory of quillmark\n"
    "  export-all DIR OUTDIR [--png]     every PIX file under DIR (any depth) into\n"
    "                                    OUTDIR/<folder>/<file name>/, with a manifest.json;\n"
    "                                    colours from the game above DIR, else grey\n"
    "  import-set FILE DIR [--dry-run]   every frame of FILE from DIR's pictures, by its\n"
    "                                    manifest.json or the export names, in one rewrite;\n"
    "                                    --dry-run shows what would change, writes nothing;\n"
    "                                    colours are judged as by import, for every picture\n"
    "                                    before anything is written\n"
    "\n"
    "FRAME is a frame name (the first frame so named) or #N for the frame numbered N from 0.\n"
    "Options: --game DIR   colour by this game's palettes (else by the game stored\n"
    "                      for quillmark, else grey)\n"
    "         --menu       use the menu palette instead of the default one\n"
    "         --gamma N    brighten by N (0 to 50, default 0)\n"
    "         --png        export indexed PNG instead of BMP (a file named .png is PNG anyway)\n"
    "         --match      import: match a picture's colours to the game's default (or menu)\n"
    "                      palette at gamma 0, nearest by CIEDE2000\n"
    "         --dither     import: match with Floyd-Steinberg dithering\n"
    "         --keep-indices  import: take a picture's index values as they are, whatever\n"
    "                      its colours (as when no game is known)\n"
    "         --help, --version\n";

struct UsageError {
    QString message;
};

// What a command was given, once its options are taken out.
struct Invocation {
    QStringList operands;
    QString gameDir;
    bool menu = false;
    int gamma = 0;
    bool png = false;
    bool dryRun = false;
    bool match = false;
    bool dither = false;
    bool keepIndices = false;
};

class Console {
public:
    Console(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) {}

    std::FILE* out() const { return m_out; }
    std::FILE* err() const { return m_err; }
    void print(const QByteArray& text) const { std::fwrite(text.constData(), 1, size_t(text.size()), m_out); }
    int fail(const QString& message) const
    {
        std::fprintf(m_err, "quillmark-cli: %s\n", message.toLocal8Bit().constData());
        return kExitFailure;
    }
    int usage(const QString& message) const
    {
        std::fprintf(m_err, "quillmark-cli: %s\nTry 'quillmark-cli --help'.\n", message.toLocal8Bit().constData());
        return kExitUsage;
    }

private:
    std::FILE* m_out;
    std::FILE* m_err;
};

std::optional<UsageError> parseOptions(const QStringList& args, Invocation& call)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        if (arg == QLatin1String("--menu")) {
            call.menu = true;
        } else if (arg == QLatin1String("--game")) {
            const auto dir = value();
            if (!dir)
                return UsageError{QStringLiteral("--game needs a directory")};
            call.gameDir = *dir;
        } else if (arg == QLatin1String("--gamma")) {
            const auto text = value();
            bool isNumber = false;
            call.gamma = text ? text->toInt(&isNumber) : 0;
            if (!isNumber || call.gamma < 0 || call.gamma > kMaxGamma)
                return UsageError{QStringLiteral("--gamma takes a whole number from 0 to %1").arg(kMaxGamma)};
        } else if (arg == QLatin1String("--png")) {
            call.png = true;
        } else if (arg == QLatin1String("--dry-run")) {
            call.dryRun = true;
        } else if (arg == QLatin1String("--match")) {
            call.match = true;
        } else if (arg == QLatin1String("--dither")) {
            call.match = true;
            call.dither = true;
        } else if (arg == QLatin1String("--keep-indices")) {
            call.keepIndices = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return UsageError{QStringLiteral("unknown option %1").arg(arg)};
        } else {
            call.operands.append(arg);
        }
    }
    if (call.match && call.keepIndices)
        return UsageError{QStringLiteral("--keep-indices cannot go with --match or --dither")};
    return std::nullopt;
}

// The windowed program keeps its configuration beside itself, as this one does.
QString configPath()
{
    return appDirFor(QCoreApplication::applicationDirPath()) + QString::fromLatin1(kConfigFileName);
}

// The game directory stored for the windowed program; empty when there is
// none. Only reads: a missing file stays missing.
QString storedGameDir()
{
    constexpr qint64 kRecordsUsed = 5;
    const Result<QByteArray> bytes = readFileStart(configPath(), kRecordsUsed * kConfigRecordSize);
    if (!bytes)
        return {};
    const QString dir = parseConfig(bytes.value()).carmaDir;
    return dir.isEmpty() ? QString() : withTrailingSeparator(dir);
}

QByteArray colourTableFor(const Invocation& call)
{
    const QString game = call.gameDir.isEmpty() ? storedGameDir() : call.gameDir;
    const ColourTables tables = loadPalettes(game, call.gamma);
    return tables[call.menu ? PaletteKind::Menu : PaletteKind::Default];
}

// "#N" picks by number; anything else is the first frame of that name.
Result<int> findFrame(const FrameIndex& index, const QString& wanted)
{
    if (wanted.startsWith(QLatin1Char('#'))) {
        bool isNumber = false;
        const int number = wanted.mid(1).toInt(&isNumber);
        if (isNumber && number >= 0 && number < index.frames.size())
            return number;
        return Error{QStringLiteral("no frame numbered %1 (the file has %2)").arg(wanted.mid(1)).arg(index.frames.size())};
    }
    const QByteArray name = wanted.toLatin1();
    for (int k = 0; k < index.frames.size(); ++k) {
        if (index.frames[k].name == name)
            return k;
    }
    if (!index.ok())
        return Error{QStringLiteral("no frame named %1 before the file's damage: %2").arg(wanted, index.error)};
    return Error{QStringLiteral("no frame named %1").arg(wanted)};
}

int listFrames(const Console& console, const QByteArray& bytes)
{
    const FrameIndex index = indexFrames(bytes);
    QByteArray text;
    for (int k = 0; k < index.frames.size(); ++k) {
        const FrameLocation& frame = index.frames[k];
        text += QByteArray::number(k) + '\t' + frame.name + '\t' + QByteArray::number(frame.rowLength) + 'x' +
                QByteArray::number(frame.height) + '\n';
    }
    console.print(text);
    return index.ok() ? kExitOk : console.fail(index.error);
}

// "-" for a target: the picture goes to standard output, for a pipe.
int printPicture(const Console& console, const IndexedImage& image, const QByteArray& table, bool png)
{
    const Result<QByteArray> encoded = png ? encodeIndexedPng(image, table) : Result<QByteArray>(encodeBmp(image, table));
    if (!encoded)
        return console.fail(encoded.error());
    const QByteArray& file = encoded.value();
    errno = 0;
    if (std::fwrite(file.constData(), 1, size_t(file.size()), console.out()) != size_t(file.size()) || std::fflush(console.out()) != 0) {
        const int error = errno != 0 ? errno : EIO;
        return console.fail(QStringLiteral("Cannot write the picture to standard output: %1").arg(systemErrorText(error)));
    }
    return kExitOk;
}

int exportFrame(const Console& console, const QByteArray& bytes, const Invocation& call)
{
    const FrameIndex index = indexFrames(bytes);
    const Result<int> number = findFrame(index, call.operands[2]);
    if (!number)
        return console.fail(number.error());
    const FrameLocation& frame = index.frames[number.value()];
    QString target = call.operands[3];
    if (target == QLatin1String("-"))
        return printPicture(console, readFramePixels(bytes, frame), colourTableFor(call), call.png);
    if (QFileInfo(target).isDir())
        target = QDir(target).filePath(defaultExportName(frame.name, call.png ? QStringLiteral("png") : QStringLiteral("BMP")));
    // Straight from the mapped file: a BMP of any size costs no copy of the frame.
    if (Status written = writeFrameImage(target, bytes, frame, colourTableFor(call)); !written)
        return console.fail(written.error());
    return kExitOk;
}

int exportSet(const Console& console, const QByteArray& bytes, const Invocation& call)
{
    const QString folder = call.operands[2];
    if (!QFileInfo(folder).isDir())
        return console.fail(QStringLiteral("%1 is not a folder").arg(folder));
    const Result<SetExportReport> report =
        exportAllFramesAs(bytes, colourTableFor(call), folder, call.png ? PictureFormat::Png : PictureFormat::Bmp);
    return report ? kExitOk : console.fail(report.error());
}

PaletteKind paletteKindFor(const Invocation& call)
{
    return call.menu ? PaletteKind::Menu : PaletteKind::Default;
}

// A picture is judged by the game --game names, else by the stored one.
int importFrame(const Console& console, const QByteArray& bytes, const Invocation& call)
{
    const FrameIndex index = indexFrames(bytes);
    const Result<int> number = findFrame(index, call.operands[2]);
    if (!number)
        return console.fail(number.error());
    const Result<QString> game = importGameDir(call.gameDir, {storedGameDir()}, paletteKindFor(call));
    if (!game)
        return console.fail(game.error());
    const FrameLocation& frame = index.frames[number.value()];
    const Result<QString> imported =
        importPicture(call.operands[1], number.value(), QSize(frame.rowLength, frame.height), call.operands[3],
                      importPalette(game.value(), paletteKindFor(call)), importChoice(call.match, call.dither, call.keepIndices));
    if (!imported)
        return console.fail(imported.error());
    console.print(imported->toUtf8());
    return kExitOk;
}

// A set usually comes back from export-all, whose colours are those of the
// game the PIX file lies in; so that game comes before the stored one.
int importSet(const Console& console, const Invocation& call)
{
    const QString pixPath = call.operands[1];
    const Result<QString> game = importGameDir(call.gameDir, {gameDirAbove(QFileInfo(pixPath).absolutePath()), storedGameDir()},
                                               paletteKindFor(call));
    if (!game)
        return console.fail(game.error());
    const SetImportOptions options{call.dryRun, importChoice(call.match, call.dither, call.keepIndices),
                                   importPalette(game.value(), paletteKindFor(call))};
    return runImportSet(call.operands.mid(1), options, console.out(), console.err());
}

int restore(const Console& console, const Invocation& call)
{
    const Status restored = restoreFromBackup(call.operands[1]);
    return restored ? kExitOk : console.fail(restored.error());
}

int makeSample(const Console& console, const Invocation& call)
{
    const Status written = writeSampleGame(call.operands[1]);
    return written ? kExitOk : console.fail(written.error());
}

int setGame(const Console& console, const Invocation& call)
{
    const QString config = configPath();
    const QString dir = withTrailingSeparator(QDir::toNativeSeparators(QFileInfo(call.operands[1]).absoluteFilePath()));
    const bool stored = QFileInfo(config).size() > 0;
    const Status written = stored ? writeConfigDir(config, dir) : writeConfigDefaults(config, dir);
    return written ? kExitOk : console.fail(written.error());
}

struct Command {
    const char* name;
    int operands;
    bool readsPix;
    bool mapsPix; // only for commands that never rewrite the file they read
    int (*run)(const Console&, const QByteArray&, const Invocation&);
};

const Command kCommands[] = {
    {"list", 2, true, true, [](const Console& c, const QByteArray& b, const Invocation&) { return listFrames(c, b); }},
    {"export", 4, true, true, exportFrame},
    {"export-set", 3, true, true, exportSet},
    {"import", 4, true, false, importFrame},
    {"restore", 2, false, false, [](const Console& c, const QByteArray&, const Invocation& i) { return restore(c, i); }},
    {"make-sample", 2, false, false, [](const Console& c, const QByteArray&, const Invocation& i) { return makeSample(c, i); }},
    {"set-game", 2, false, false, [](const Console& c, const QByteArray&, const Invocation& i) { return setGame(c, i); }},
    {"export-all", 3, false, false,
     [](const Console& c, const QByteArray&, const Invocation& i) { return runExportAll(i.operands.mid(1), i.png, c.out(), c.err()); }},
    {"import-set", 3, false, false,
     [](const Console& c, const QByteArray&, const Invocation& i) { return importSet(c, i); }},
};

} // namespace

int runCli(const QStringList& args, std::FILE* out, std::FILE* err)
{
    const Console console(out, err);
    if (args.contains(QLatin1String("--help"))) {
        console.print(kUsage);
        return kExitOk;
    }
    if (args.contains(QLatin1String("--version"))) {
        console.print(QByteArray("quillmark-cli ") + kVersionText + '\n');
        return kExitOk;
    }
    Invocation call;
    if (const auto problem = parseOptions(args, call))
        return console.usage(problem->message);
    if (call.operands.isEmpty())
        return console.usage(QStringLiteral("no command given"));

    for (const Command& command : kCommands) {
        if (call.operands[0] != QLatin1String(command.name))
            continue;
        if (call.operands.size() != command.operands)
            return console.usage(QStringLiteral("%1 takes %2 operands").arg(call.operands[0]).arg(command.operands - 1));
        // Read-only commands look at the file in place; the import reads it
        // whole, as it then replaces the file.
        std::optional<FileBytes> view;
        QByteArray bytes;
        if (command.readsPix && command.mapsPix) {
            Result<FileBytes> file = FileBytes::open(call.operands[1]);
            if (!file)
                return console.fail(file.error());
            view = std::move(file).value();
            bytes = view->bytes();
        } else if (command.readsPix) {
            Result<QByteArray> read = readWholeFile(call.operands[1]);
            if (!read)
                return console.fail(read.error());
            bytes = std::move(read).value();
        }
        return command.run(console, bytes, call);
    }
    return console.usage(QStringLiteral("unknown command %1").arg(call.operands[0]));
}

} // namespace quill
