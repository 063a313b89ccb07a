#pragma once

#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace quill {

// What the commands of quillmark-cli share: their two streams, the game they
// colour by, how a frame is named on the command line.

// `text` as one line (line breaks made spaces, trimmed), so a message stays the
// single line scripts expect.
QByteArray oneLine(const QString& text);

class Console {
public:
    Console(std::FILE* out, std::FILE* err, bool quiet = false) : m_out(out), m_err(err), m_quiet(quiet) {}

    std::FILE* out() const { return m_out; }
    std::FILE* err() const { return m_err; }
    // --quiet: no match or progress lines, only results and failures.
    bool quiet() const { return m_quiet; }
    void print(QByteArrayView text) const;
    // A line that says how, not what: a match's counts. Left out when quiet.
    void note(QByteArrayView text) const;
    // One line on standard error; gives the failure's exit status.
    int fail(const QString& message) const;
    // A wrong use of `command` (empty: of the program); gives the usage exit status.
    int usage(const QString& message, const QString& command = {}) const;
    // Writes `bytes` to standard output, for a pipe; a failed write is a failure.
    int printFile(QByteArrayView bytes, const QString& what) const;

private:
    std::FILE* m_out;
    std::FILE* m_err;
    bool m_quiet;
};

// What one command was given, once its parser has taken the options out.
struct Invocation {
    QStringList operands; // the command's name, then its operands
    QString gameDir;
    bool menu = false;
    int gamma = 0;
    bool png = false;
    bool alpha = false;
    std::optional<int> transparentIndex;
    bool match = false;
    bool dither = false;
    bool keepIndices = false;
    bool resize = false;
    bool dryRun = false;
    bool force = false;
    bool json = false;
    bool quiet = false;
    std::optional<int> at;
    QString format;

    PaletteKind paletteKind() const { return menu ? PaletteKind::Menu : PaletteKind::Default; }
};

// The configuration file the windowed program keeps beside itself, as this one does.
QString configPath();

// The game directory stored for the windowed program; empty when there is
// none. Only reads: a missing file stays missing.
QString storedGameDir();

// A picture named on the command line: a file, or "-" for standard input (as
// much as a file may hold, and no more).
Result<QByteArray> readPictureArgument(const QString& path);
// How messages name that picture.
QString pictureName(const QString& path);

// The colour table exports use: --game's, else the stored game's, else grey;
// --menu and --gamma applied.
QByteArray colourTableFor(const Invocation& call);

// FRAME on the command line: "#N" picks by number; anything else is the first
// frame of that name, as the file holds it or as `list` prints it.
Result<int> findFrame(const FrameIndex& index, const QString& wanted);

// A frame name as one line of plain ASCII: a backslash as "\\", TAB and LF
// as "\t" and "\n", every other byte outside printable ASCII as "\xNN".
QByteArray escapedName(QByteArrayView name);

} // namespace quill
