/*
 * Compares the command line's exports with Pillow, run through a Python script, and with
 * ImageMagick's convert, for whole sets and for single large PNG frames. makePeerFiles first
 * writes the inputs the peers need, so that work stays out of the timing. comparePeer then runs
 * both sides on the same number of cores, prints the ratio and checks the first picture of each
 * for equal colours. That check, and the size note for large frames, read the files left by the
 * last run. A peer that is not installed is reported and skipped.
 */
#include "Peers.h"

#include "Report.h"
#include "Timing.h"

#include "core/pix/BmpWriter.h"
#include "core/pix/FileIo.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cstring>

namespace quill::bench {

namespace {

constexpr int kRuns = 5;
constexpr int kColumns = 10;
// Side of a frame in the many-frames file. The sheet's layout and the "64x64" given to -crop both
// depend on it, so the two must change together.
constexpr int kSide = 64;

// Pillow reads the PIX file as ours does: it walks the file's blocks (a
// frame's header with its size, then its pixels, then its end), wraps each
// frame's pixels, attaches the palette, encodes and writes. With "first" it
// writes the first frame alone, to the name given.
const char* const kPillowScript = R"(import struct, sys
from PIL import Image
pix_path, palette_path, out, ext = sys.argv[1:5]
first_only = sys.argv[5:6] == ['first']
data = open(pix_path, 'rb').read()
palette = open(palette_path, 'rb').read()
at, count, size = 16, 0, (0, 0)
while at + 8 <= len(data):
    kind, length = struct.unpack_from('>II', data, at)
    body = at + 8
    if kind == 3:
        width, height = struct.unpack_from('>H2xH', data, body + 1)
        size = (width, height)
    elif kind == 33:
        pixels = struct.unpack_from('>I', data, body)[0]
        picture = Image.frombuffer('P', size, data[body + 8:body + 8 + pixels], 'raw', 'P', 0, 1)
        picture.putpalette(palette)
        picture.save(out if first_only else '%s/f%04d.%s' % (out, count, ext))
        count += 1
        if first_only:
            break
    at = body + length
)";

// Inputs prepared once for the peers and reused by their runs. The script and the RGB palette
// serve Pillow; the sheet and the palette picture serve ImageMagick.
struct PeerFiles {
    QString sheetBmp;   // every frame in a sheet of kColumns, for ImageMagick to cut
    QString paletteRgb; // 256 x red, green, blue, for Pillow
    QString paletteBmp; // one pixel per palette entry, for ImageMagick's -remap
    QString script;
    // Number of frames found in the PIX file, from which the sheet's height follows.
    int frames = 0;
};

void writeOrDie(const QString& path, const QByteArray& bytes)
{
    // These are scratch inputs, so nothing waits for the disk. A failure is fatal because a peer
    // without its input would be timed doing nothing useful.
    if (!writeFileAtomically(path, bytes, Durability::Unsynced))
        qFatal("cannot write %s", qPrintable(path));
}

PeerFiles makePeerFiles(const Workload& w, const QByteArray& table)
{
    const QByteArray pix = readWholeFile(w.manyFrames).value();
    const FrameIndex index = indexFrames(pix);
    PeerFiles files;
    files.frames = int(index.frames.size());
    // Rounds up so that a part-filled last row still fits: 2000 frames give 200 rows and a sheet
    // of 640 x 12800, while 2001 would give 201 rows, with nine tiles left at index 0.
    const int rows = (files.frames + kColumns - 1) / kColumns;
    IndexedImage sheet{kColumns * kSide, rows * kSide, QByteArray(qsizetype(kColumns) * kSide * rows * kSide, '\0')};
    // Frames are laid out left to right, then down, the order in which convert numbers its crops,
    // so tile 0 is frame 0. Frame 13 lands in column 3 of tile row 1, at x = 192 and y = 64. The
    // copy takes 64 rows of 64 bytes whatever the index says, so the frames must have that size.
    for (int k = 0; k < files.frames; ++k) {
        const char* pixels = pix.constData() + index.frames[k].pixelOffset;
        for (int row = 0; row < kSide; ++row)
            std::memcpy(sheet.rowData((k / kColumns) * kSide + row) + (k % kColumns) * kSide, pixels + row * kSide, kSide);
    }
    QByteArray rgb;
    // The table has four bytes per entry in BMP order, blue, green, red and one unused. Reading
    // offsets 2, 1, 0 turns them into the red, green, blue triples Pillow expects, 768 bytes in
    // total.
    for (int k = 0; k < 256; ++k)
        rgb.append(table[4 * k + 2]).append(table[4 * k + 1]).append(table[4 * k]);
    IndexedImage strip{256, 1, QByteArray(256, '\0')};
    // Pixel k holds index k, so the picture shows each of the 256 colours once and -remap can pick
    // from the full palette.
    for (int k = 0; k < 256; ++k)
        strip.pixels[k] = static_cast<char>(k);

    const QString dir = w.root + QStringLiteral("/peers");
    QDir().mkpath(dir);
    files.sheetBmp = dir + QStringLiteral("/sheet.bmp");
    files.paletteRgb = dir + QStringLiteral("/palette.rgb");
    files.paletteBmp = dir + QStringLiteral("/palette.bmp");
    files.script = dir + QStringLiteral("/export.py");
    writeOrDie(files.sheetBmp, encodeBmp(sheet, table));
    writeOrDie(files.paletteRgb, rgb);
    writeOrDie(files.paletteBmp, encodeBmp(strip, table));
    writeOrDie(files.script, kPillowScript);
    return files;
}

// Whether a peer wrote what we write: an 8-bit indexed file of the same colours.
const char* sameOutput(const QString& ours, const QString& theirs)
{
    const QImage a(ours);
    const QImage b(theirs);
    // The tests go from coarse to fine, and the first that fails gives the note: loading, then the
    // pixel format, then the colours.
    if (b.isNull())
        return "its file does not load";
    if (b.format() != QImage::Format_Indexed8)
        return "its file is not 8-bit indexed";
    // Both are converted to RGB32 first, so a peer may order its palette differently and still
    // match. Comparing the images also compares their dimensions.
    if (a.convertToFormat(QImage::Format_RGB32) != b.convertToFormat(QImage::Format_RGB32))
        return "its colours differ from ours";
    return "same 8-bit indexed pixels as ours";
}

// One competitor's command and how to find its result. The arguments already name the output
// folder that comparePeer is given separately.
struct Peer {
    const char* label;
    QString program;
    QStringList args;
    // Name of the first picture, relative to the output folder, for sameOutput to load.
    QString firstFile;
};

// Ours and the peer alternate, each from an empty output folder made
// untimed, held to the same processors.
void comparePeer(const char* what, int cores, const Command& ours, const QString& oursOut, const QString& oursFirst, const Peer& peer,
                 const QString& out, const Target& target = {})
{
    // The peer is pinned here, but ours arrives already pinned, so the caller has to use the same
    // core count for both.
    const Command theirs = pinned(cores, peer.program, peer.args);
    const Pair times = pairedMedians(kRuns, {[&] { runOrDie(ours); }, [&] { emptyFolder(oursOut); }},
                                     {[&] { runOrDie(theirs); }, [&] { emptyFolder(out); }});
    printRatio(what, times.ours, peer.label, times.reference, target);
    // Works because the folders are emptied before a run and not after it, which leaves the last
    // pictures in place.
    printNote(sameOutput(oursFirst, out + QLatin1Char('/') + peer.firstFile));
}

QString python()
{
    return QStringLiteral("/usr/bin/python3");
}

QString magick()
{
    return QStringLiteral("/usr/bin/convert-im6.q16"); // not a stand-in earlier on PATH
}

bool hasPillow()
{
    // The interpreter's existence is tested first, so a missing one is never started. An exit code
    // of 0 from the import then shows that the module loads.
    return QFile::exists(python()) && QProcess::execute(python(), {QStringLiteral("-c"), QStringLiteral("import PIL")}) == 0;
}

QByteArray gameTable(const Workload& w)
{
    // The colours must be those the command line takes from the game's folder, or sameOutput would
    // report a difference in the peers' files.
    return Palette::fromPaletteFile(readWholeFile(w.game + QStringLiteral("/data/reg/palettes/drrender.pal")).value(), PaletteKind::Default)
        .colourTable();
}

// One large frame to PNG, ours through the command line, Pillow through its
// script, both parsing the PIX file and writing one file.
void largeFrameOnCores(const Workload& w, const QString& cli, const PeerFiles& files, const QString& pix, const char* what, int cores,
                       const Target& target)
{
    const QString ours = w.root + QStringLiteral("/frame-ours");
    const QString out = w.root + QStringLiteral("/frame-pillow");
    const Command command = pinned(cores, cli, {QStringLiteral("export"), pix, QStringLiteral("#0"), ours + QStringLiteral("/frame.png"),
                                                QStringLiteral("--game"), w.game});
    // The arguments follow the script's sys.argv order: PIX file, palette, output, extension, then
    // "first". With "first" the third is a file path instead of a folder, and the script stops
    // after one frame.
    const Peer pillow{"Pillow script", python(), {files.script, pix, files.paletteRgb, out + QStringLiteral("/frame.png"), QStringLiteral("png"),
                                                  QStringLiteral("first")},
                      QStringLiteral("frame.png")};
    const QByteArray label = QByteArray(what) + ", " + QByteArray::number(cores) + (cores == 1 ? " core" : " cores");
    comparePeer(label.constData(), cores, command, ours, ours + QStringLiteral("/frame.png"), pillow, out, target);
    // Sizes are shown beside the times because a faster encoder may simply compress less.
    const qint64 oursSize = QFileInfo(ours + QStringLiteral("/frame.png")).size();
    const qint64 theirSize = QFileInfo(out + QStringLiteral("/frame.png")).size();
    printNote(qPrintable(QStringLiteral("ours %1 KiB, Pillow's %2 KiB").arg(oursSize / 1024).arg(theirSize / 1024)));
}

} // namespace

void benchLargeFramePng(const Workload& w, const QString& cli)
{
    if (!hasPillow()) {
        printNote("Python with PIL (python3-pil) is not installed: no comparison with Pillow");
        return;
    }
    const PeerFiles files = makePeerFiles(w, gameTable(w));
    const int cores = usableCores();
    // A single core compares the encoders themselves; the run on 4 shows what our threads add,
    // hence the stricter 0.5 there. It needs at least 4 usable cores to be pinned to.
    largeFrameOnCores(w, cli, files, w.hugeFrame, "export 1 frame 4096 PNG texture-like", 1, Target{1.0, "at most 1.0 x on 1 core"});
    if (cores >= 4)
        largeFrameOnCores(w, cli, files, w.hugeFrame, "export 1 frame 4096 PNG texture-like", 4, Target{0.5, "at most 0.5 x on 4 cores"});
    // Flat frames are shown without a target, on up to 4 cores.
    largeFrameOnCores(w, cli, files, w.hugeFlatFrame, "export 1 frame 4096 PNG flat", std::min(cores, 4), Target{});
}

namespace {

} // namespace

void benchPeers(const Workload& w, const QString& cli)
{
    const bool withMagick = QFile::exists(magick());
    const bool withPillow = hasPillow();
    if (!withMagick)
        printNote("ImageMagick (/usr/bin/convert-im6.q16) is not installed: no comparison with it");
    if (!withPillow)
        printNote("Python with PIL (python3-pil) is not installed: no comparison with Pillow");
    // One peer is enough to go on. With neither, the inputs are not even written.
    if (!withMagick && !withPillow)
        return;

    const PeerFiles files = makePeerFiles(w, gameTable(w));
    const QString ours = w.root + QStringLiteral("/peer-ours");
    const QString out = w.root + QStringLiteral("/peer-out");
    const int cores = std::min(usableCores(), 4);
    // Both formats use the same two folders, which are emptied before each run, so no BMP remains
    // when the PNG results are checked.
    for (const bool png : {false, true}) {
        QStringList args{QStringLiteral("export-set"), w.manyFrames, ours, QStringLiteral("--game"), w.game};
        if (png)
            args << QStringLiteral("--png");
        const Command command = pinned(cores, cli, args);
        // Our files are named after the frames, with the extension in capitals for BMP and small
        // letters for PNG. The peers' files are numbered from f0000 instead.
        const QString oursFirst = ours + (png ? QStringLiteral("/T0000.png") : QStringLiteral("/T0000.BMP"));
        const QString ext = png ? QStringLiteral("png") : QStringLiteral("bmp");
        const QByteArray what = QByteArray(png ? "export-set 2000 PNG: ours, " : "export-set 2000 BMP: ours, ") + QByteArray::number(cores) + " cores";
        if (withMagick) {
            // +dither -remap keeps the frames' own colours and stores them
            // indexed; -type Palette would quantise every tile anew. BMP3
            // with no compression is the kind of BMP ours writes.
            const QString target = (png ? QStringLiteral("PNG8:") : QStringLiteral("BMP3:")) + out + QStringLiteral("/f%04d.") + ext;
            // The prefix picks the encoder regardless of the extension, and %04d numbers the tiles
            // from 0. In the arguments below, +repage drops the offset a tile keeps from its place
            // in the sheet, and -strip leaves out metadata.
            QStringList magickArgs{files.sheetBmp, QStringLiteral("-crop"), QStringLiteral("64x64"), QStringLiteral("+repage"), QStringLiteral("+dither"),
                                   QStringLiteral("-remap"), files.paletteBmp, QStringLiteral("-strip")};
            if (!png)
                magickArgs << QStringLiteral("-compress") << QStringLiteral("none");
            // convert takes its output as the last argument, so the target is appended after the
            // options, including the compression one added for BMP.
            comparePeer(what.constData(), cores, command, ours, oursFirst,
                        {"ImageMagick +dither -remap", magick(), magickArgs << target, QStringLiteral("f0000.") + ext}, out);
        }
        // Without "first" the script treats out as a folder and writes f0000, f0001 and so on,
        // which is why the first file has the same name as ImageMagick's.
        if (withPillow)
            comparePeer(what.constData(), cores, command, ours, oursFirst,
                        {"Pillow script", python(), {files.script, w.manyFrames, files.paletteRgb, out, ext}, QStringLiteral("f0000.") + ext}, out);
    }
}

} // namespace quill::bench
