/*
 * Lets the user save a palette in one of four file formats. exportPaletteFromMenu asks a chooser
 * for the target, encodes the palette, writes the bytes and reports in the status strip or in a
 * stop box; askPaletteFile is the chooser that shows a save dialog. One filter table supplies the
 * dialog's filter list, the suffix given to a bare name and the format returned, so those three
 * cannot disagree.
 */
#include "ui/main/PaletteExportAction.h"

#include "images/PaletteExport.h"
#include "ui/common/MessageBoxes.h"
#include "ui/main/StatusStrip.h"
#include "core/pix/FileIo.h"

#include <QDir>
#include <QFileDialog>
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

// The rows stand in the order the dialog lists them, with the .gpl that exportPaletteFromMenu
// proposes first.
constexpr std::array<FilterFormat, 4> kFilters{{
    {"GIMP palette (*.gpl)", "gpl", PaletteFormat::Gimp},
    {"Adobe colour table (*.act)", "act", PaletteFormat::Adobe},
    {"JASC palette (*.pal)", "pal", PaletteFormat::Jasc},
    {"Swatch picture (*.png)", "png", PaletteFormat::SwatchPng},
}};

// An exact match is enough, because the dialog is filled with these same strings; null means a
// filter that is not in the table.
const FilterFormat* filterNamed(const QString& filter)
{
    for (const FilterFormat& entry : kFilters) {
        if (filter == QLatin1String(entry.filter))
            return &entry;
    }
    return nullptr;
}

// A name typed without an extension gets the chosen filter's, so the file
// says what it holds. (Qt's own dialog also swaps the proposed name's
// extension when the filter changes.)
void followFilter(QFileDialog& dialog, const QString& filter)
{
    if (const FilterFormat* entry = filterNamed(filter))
        dialog.setDefaultSuffix(QLatin1String(entry->suffix));
}

QStringList paletteFileFilters()
{
    QStringList filters;
    for (const FilterFormat& entry : kFilters)
        filters.append(QLatin1String(entry.filter));
    return filters;
}

std::optional<PaletteFormat> paletteFormatForFilter(const QString& filter)
{
    if (const FilterFormat* entry = filterNamed(filter))
        return entry->format;
    return std::nullopt;
}

} // namespace

QString paletteFileStem(PaletteKind kind)
{
    return QFileInfo(QLatin1String(kind == PaletteKind::Menu ? kMenuPalettePath : kDefaultPalettePath)).completeBaseName();
}

std::optional<PaletteTarget> askPaletteFile(QWidget* parent, const QString& suggested)
{
    QFileDialog dialog(parent, QStringLiteral("Export Palette"));
    dialog.setObjectName(QStringLiteral("PaletteFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(paletteFileFilters());
    const QFileInfo start(suggested);
    dialog.setDirectory(start.absolutePath());
    dialog.selectFile(start.fileName());
    // filterSelected reports only later choices, so the filter the dialog opens with needs its
    // suffix set here.
    followFilter(dialog, dialog.selectedNameFilter());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) { followFilter(dialog, filter); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const std::optional<PaletteFormat> format = paletteFormatForFilter(dialog.selectedNameFilter());
    if (!format)
        return std::nullopt;
    return PaletteTarget{dialog.selectedFiles().constFirst(), *format};
}

void exportPaletteFromMenu(QWidget* parent, const Palette& palette, PaletteKind kind, StatusStrip& message,
                           const PaletteFileChooser& choose)
{
    const QString stem = paletteFileStem(kind);
    // A stem of "drrender" becomes "drrender.gpl" in the current folder.
    const std::optional<PaletteTarget> target = choose(parent, QDir::current().filePath(stem + QStringLiteral(".gpl")));
    if (!target)
        return;
    // The colours the frames' indices mean, as every export writes them,
    // whatever brightening the user has on screen.
    const Result<QByteArray> bytes = encodePaletteFile(palette.withGamma(0), target->format, stem);
    // A failed encoding becomes a failed Status without touching the target, so the one check
    // below covers both steps.
    const Status written = bytes ? writeFileAtomically(target->path, bytes.value(), Durability::Unsynced) : Status(Error{bytes.error()});
    if (!written) {
        // Both texts go into a single arg() call, because chained calls would also replace a "%2"
        // that stands in the path.
        showStop(parent, QStringLiteral("The palette could not be exported to %1.\r\r%2").arg(QDir::toNativeSeparators(target->path), written.error()));
        return;
    }
    // print appends a line, so without clearing first the older messages would stay above this
    // one.
    message.clearMessage();
    message.print(QStringLiteral("Palette exported to ") + target->path);
}

} // namespace quill
