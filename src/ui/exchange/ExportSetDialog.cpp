#include "ui/exchange/ExportSetDialog.h"

#include "images/BatchExport.h"
#include "core/exchange/SetExport.h"
#include "core/game/AppState.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/DialogParts.h"
#include "ui/common/FileLists.h"
#include "ui/common/MessageBoxes.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

namespace quill {

namespace {

// Sets shorter than this many frames finish before a progress window would be worth showing.
constexpr int kProgressAfterMs = 400;

} // namespace

ExportSetDialog::ExportSetDialog(AppState& state, ExportSetMode mode, const QString& source, QWidget* parent)
    : QDialog(parent), m_state(state), m_mode(mode), m_source(source)
{
    setObjectName(QStringLiteral("ExportSet"));
    setWindowTitle(QStringLiteral("Export Frame Set"));
    makeFixedDialog(this, 4050, 3165);
    setWindowFlag(Qt::WindowCloseButtonHint, true);
    buildControls();
    applyMode();
    centreOnScreen(this);
}

ExportSetDialog::ExportSetDialog(AppState& state, PixDocumentPtr document, QWidget* parent)
    : ExportSetDialog(state, ExportSetMode::Export, document ? document->path() : QString(), parent)
{
    m_document = std::move(document);
}

void ExportSetDialog::buildControls()
{
    m_folderLabel = dialogLabel(this, "Label1", QStringLiteral("Export Directory:"), 120, 120, 2175);
    m_driveList = placed(new DriveList(this), "Drive1", 120, 360, 2175, 315);
    m_folderList = placed(new DirList(this), "Dir1", 120, 720, 2175, 1935);
    m_note = wrappedLabel(this, "Note", QStringLiteral("(Exports every frame in the current PIX file)"), 2400, 120, 1455, 1215);
    m_note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Indexed PNG keeps the same indices and colours for editors that prefer it.
    m_png = placed(new QCheckBox(QStringLiteral("As indexed &PNG"), this), "PngCheck", 2400, 1380, 1455, 255);
    narrowToFit(m_png, m_png->text(), m_png->width() - 22); // room for the box itself
    m_button = dialogButton(this, "ExportSetButton", QStringLiteral("Export &Set"), 2400, 1800, 1455);
    QPushButton* cancel = dialogButton(this, "Command1", QStringLiteral("Cancel"), 2400, 2280, 1455);
    m_button->setDefault(true);

    connect(m_driveList, &DriveList::driveChanged, this, [this](const QString& root) {
        if (!m_folderList->setPath(root))
            showMessage(this, QStringLiteral("Error reading Drive"));
    });
    connect(m_folderList, &DirList::pathChanged, m_driveList, &DriveList::showDriveOf);
    connect(m_button, &QPushButton::clicked, this, &ExportSetDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ExportSetDialog::applyMode()
{
    const bool exporting = m_mode == ExportSetMode::Export;
    setWindowTitle(exporting ? QStringLiteral("Export Frame Set") : QStringLiteral("Select Your Carmageddon Directory"));
    m_button->setText(exporting ? QStringLiteral("&Export Set") : QStringLiteral("Ok"));
    m_folderLabel->setText(exporting ? QStringLiteral("Export Directory:") : QStringLiteral("Caramgeddon Directory:"));
    m_note->setText(exporting ? QStringLiteral("(Exports every frame in the current PIX file as a set of BMPs)") : QString());
    m_png->setVisible(exporting);
    if (exporting || !m_folderList->setPath(m_source))
        m_folderList->setPath(QDir::currentPath());
}

void ExportSetDialog::confirm()
{
    if (m_mode == ExportSetMode::GameLocation) {
        m_state.dirChosen = 1;
        m_state.carmaDir() = m_folderList->path();
        accept();
        return;
    }
    exportFrames();
    accept();
}

void ExportSetDialog::exportFrames()
{
    BusyCursor busy;
    if (!m_document) {
        Result<PixDocumentPtr> opened = PixDocument::open(m_source);
        if (!opened) {
            showStop(this, opened.error());
            return;
        }
        m_document = std::move(opened).value();
    }
    QProgressDialog progress(QStringLiteral("Exporting frames..."), QStringLiteral("Cancel"), 0, 1, this);
    progress.setWindowTitle(QString::fromLatin1(kMessageTitle));
    progress.setMinimumDuration(kProgressAfterMs);
    progress.setWindowModality(Qt::WindowModal);
    const PictureFormat format = m_png->isChecked() ? PictureFormat::Png : PictureFormat::Bmp;
    // Every file carries the colours the game shows, whatever the gamma bar says.
    const QByteArray colours = m_state.exportPalette().colourTable();
    // Told on this thread while worker threads write the files.
    const Result<SetExportReport> report = exportAllFramesAs(m_document->bytes(), colours, m_folderList->path(), format, [&](int done, int total) {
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
