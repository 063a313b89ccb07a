/*
 * Turns a menu command into a palette file: it proposes a name, asks for path and format, encodes
 * the colours, writes them and reports the outcome. One table of formats serves both ways:
 * paletteFileTypes offers its rows to the dialog in order, and askPaletteFile uses the dialog's
 * answer as an index back into it. Giving up in the dialog ends the export silently, before
 * anything is encoded or written.
 */
#include "ui/main/PaletteExportAction.h"

#include "images/PaletteExport.h"
#include "ui/common/FileChooser.h"
#include "ui/common/MessageBoxes.h"
#include "ui/main/StatusStrip.h"
#include "core/pix/FileIo.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <array>

namespace quill {

namespace {

struct FilterFormat {
    const char* filter;
    const char* suffix;
    PaletteFormat format;
};

// The dialog's type number is a row number here, so row 2 chosen means a JASC file.
constexpr std::array<FilterFormat, 4> kFilters{{
    {"GIMP palette (*.gpl)", "gpl", PaletteFormat::Gimp},
    {"Adobe colour table (*.act)", "act", PaletteFormat::Adobe},
    {"JASC palette (*.pal)", "pal", PaletteFormat::Jasc},
    {"Swatch picture (*.png)", "png", PaletteFormat::SwatchPng},
}};

QList<FileType> paletteFileTypes()
{
    QList<FileType> types;
    for (const FilterFormat& entry : kFilters)
        types.append({QLatin1String(entry.filter), {QStringLiteral("*.") + QLatin1String(entry.suffix)}});
    return types;
}

} // namespace

QString paletteFileStem(PaletteKind kind)
{
    return QFileInfo(QLatin1String(kind == PaletteKind::Menu ? kMenuPalettePath : kDefaultPalettePath)).completeBaseName();
}

std::optional<PaletteTarget> askPaletteFile(QWidget* parent, const QString& suggested)
{
    const QFileInfo start(suggested);
    ChooserSetup setup;
    setup.objectName = "PaletteFileChooser";
    setup.title = QStringLiteral("Export Palette");
    setup.types = paletteFileTypes();
    setup.folder = start.absolutePath();
    setup.name = start.fileName();
    setup.existing = false;
    int type = 0;
    const QStringList chosen = chooseFiles(parent, setup, &type);
    // The type number is checked against the table before it indexes it.
    if (chosen.isEmpty() || type < 0 || type >= int(kFilters.size()))
        return std::nullopt;
    return PaletteTarget{chosen.first(), kFilters[size_t(type)].format};
}

void exportPaletteFromMenu(QWidget* parent, const Palette& palette, PaletteKind kind, StatusStrip& message,
                           const PaletteFileChooser& choose, QString* lastFolder)
{
    const QString stem = paletteFileStem(kind);
    // A remembered folder that has since gone, or an empty one, gives way to the current folder.
    const QDir folder(lastFolder && QFileInfo(*lastFolder).isDir() ? *lastFolder : QDir::currentPath());
    const std::optional<PaletteTarget> target = choose(parent, folder.filePath(stem + QStringLiteral(".gpl")));
    if (!target)
        return;
    // The colours the frames' indices mean, as every export writes them,
    // whatever brightening the user has on screen.
    const Result<QByteArray> bytes = encodePaletteFile(palette.withGamma(0), target->format, stem);
    // An encoding failure becomes a Status too, so one stop box serves both kinds.
    const Status written = bytes ? writeFileAtomically(target->path, bytes.value(), Durability::Unsynced) : Status(bytes.failure());
    if (!written) {
        showStop(parent, QStringLiteral("The palette could not be exported to %1.\r\r%2").arg(QDir::toNativeSeparators(target->path), written.error()));
        return;
    }
    // Reached only after a successful write; a failed export leaves the remembered folder alone.
    if (lastFolder)
        *lastFolder = QFileInfo(target->path).absolutePath();
    // print appends a line, so older ones are cleared first.
    message.clearMessage();
    message.print(QStringLiteral("Palette exported to ") + QDir::toNativeSeparators(target->path));
}

} // namespace quill
