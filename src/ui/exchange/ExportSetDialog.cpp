#include "ui/exchange/ExportSetDialog.h"

#include "images/BatchExport.h"
#include "core/exchange/SetExport.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/DialogParts.h"
#include "ui/common/FileLists.h"
#include "ui/common/MessageBoxes.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QProgressDialog>

namespace quill {

namespace {

// Sets shorter than this many frames finish before a progress window would be worth showing.
constexpr int kProgressAfterMs = 400;

} // namespace

ExportSetDialog::ExportSetDialog(PixDocumentPtr document, Palette colours, QWidget* parent)
    : QDialog(parent), m_document(std::move(document)), m_colours(std::move(colours))
{
    m_parts = buildFolderPicker(this, {QStringLiteral("Export Frame Set"), QStringLiteral("Export Directory:"),
                                       QStringLiteral("(Exports every frame in the current PIX file as a set of BMPs)"),
                                       QStringLiteral("&Export Set"), true});
    m_parts.folderList->setPath(QDir::currentPath());
    connect(m_parts.confirmButton, &QPushButton::clicked, this, [this] {
        exportFrames();
        accept();
    });
    centreOnScreen(this);
}

void ExportSetDialog::exportFrames()
{
    if (!m_document)
        return;
    BusyCursor busy;
    QProgressDialog progress(QStringLiteral("Exporting frames..."), QStringLiteral("Cancel"), 0, 1, this);
    progress.setWindowTitle(QString::fromLatin1(kMessageTitle));
    progress.setMinimumDuration(kProgressAfterMs);
    progress.setWindowModality(Qt::WindowModal);
    const PictureFormat format = m_parts.pngChoice->isChecked() ? PictureFormat::Png : PictureFormat::Bmp;
    // Every file carries the colours the game shows, whatever the gamma bar says.
    const QByteArray colours = m_colours.colourTable();
    // Told on this thread while worker threads write the files.
    const Result<SetExportReport> report = exportAllFramesAs(m_document->bytes(), colours, m_parts.folderList->path(), format, [&](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        // The dialog looks at its events only when its value moves, so a slow
        // file would freeze it; until it shows (and so blocks the windows
        // under it) no click may reach them, or the export would start again.
        QCoreApplication::processEvents(progress.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        return !progress.wasCanceled();
    });
    progress.reset();
    if (!report)
        showStop(this, report.error());
    else if (!report->cancelled && report->skipped.isEmpty())
        showMessage(this, QStringLiteral("All Frames Exported!"));
    else if (!report->cancelled)
        showMessage(this, QStringLiteral("All Frames Exported!\r\rNot exported, as they have no pixels: %1")
                              .arg(report->skipped.join(QStringLiteral(", "))));
}

} // namespace quill
