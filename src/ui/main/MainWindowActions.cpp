// The buttons of the "PIX File" panel that open the exchange windows and the editor.
#include "ui/main/MainWindow.h"

#include "ui/editor/Editor.h"
#include "ui/exchange/ExportFrameDialog.h"
#include "core/exchange/ExportNames.h"
#include "ui/exchange/ExportSetDialog.h"
#include "ui/exchange/ImportDialog.h"
#include "core/exchange/PixRewrite.h"
#include "images/PngExchange.h"
#include "ui/exchange/Preview.h"
#include "ui/common/BusyCursor.h"
#include "ui/main/FrameCombo.h"
#include "ui/common/LockWait.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/PictureBox.h"
#include "ui/main/OtherProgramEdit.h"
#include "ui/main/StatusStrip.h"

#include <QFileInfo>
#include <QPushButton>

namespace quill {

void MainWindow::connectPanelButtons()
{
    connect(m_exportButton, &QPushButton::clicked, this, &MainWindow::exportFrame);
    connect(m_exportSetButton, &QPushButton::clicked, this, &MainWindow::exportSet);
    connect(m_importButton, &QPushButton::clicked, this, &MainWindow::importFrames);
    connect(m_restoreButton, &QPushButton::clicked, this, &MainWindow::restoreBackup);
    connect(m_previewButton, &QPushButton::clicked, this, &MainWindow::previewFrames);
    connect(m_editButton, &QPushButton::clicked, this, &MainWindow::editFrame);
    connect(m_otherEdit, &OtherProgramEdit::frameWritten, this, &MainWindow::showTakenBack);
}

// Choosing the item again while its frame is out stops the edit instead.
void MainWindow::editInOtherProgram()
{
    if (m_otherEdit->active()) {
        const bool same = m_otherEdit->edit().frame == m_currentFrame;
        m_otherEdit->stop();
        clearMessage();
        m_message->print(QStringLiteral("Stopped editing in the other program."));
        if (same)
            return;
    }
    if (!documentIsCurrent())
        return;
    if (m_frameList->count() == 1)
        indexFrames();
    const Status started = m_otherEdit->start(m_document->path(), m_currentFrame, m_state.exportPalette(), m_state.settings.pictureEditor);
    if (!started) {
        showStop(this, started.error());
        return;
    }
    clearMessage();
    // The strip is narrow: the picture's name says which it is; its folder is in the read-me.
    m_message->print(QStringLiteral("Editing ") + QFileInfo(m_otherEdit->edit().workFile).fileName());
}

// The file changed under the open document: it is read afresh.
void MainWindow::showTakenBack(int frame)
{
    m_document.reset();
    renderEntry(frame);
    clearMessage();
    m_message->print(QString::fromLatin1(m_otherEdit->edit().frameName) + QStringLiteral(" taken back from the other program."));
}

// Another file or frame on show ends the edit.
void MainWindow::followOtherProgramEdit(int frame)
{
    if (m_otherEdit->active() && (frame != m_otherEdit->edit().frame || m_document->path() != m_otherEdit->edit().pixPath))
        m_otherEdit->stop();
}

void MainWindow::captionOtherProgramItem()
{
    const bool editing = m_otherEdit->active() && m_otherEdit->edit().frame == m_currentFrame;
    m_otherProgramItem->setText(editing ? QStringLiteral("Stop Editing ") + QString::fromLatin1(m_otherEdit->edit().frameName)
                                        : QStringLiteral("Edit in Other Program..."));
}

// The editor saves into the frame on show by its number, so the list must be
// complete first; a display of 256 colours or fewer is refused before that,
// and before the file is read.
void MainWindow::editFrame()
{
    EditorContext context;
    if (screenColours(this) > 256) {
        if (m_frameList->count() == 1)
            indexFrames();
        // The document the window shows, read again only when the file changed.
        const Status current = refreshDocument();
        Result<EditorContext> read = current ? readEditorContext(*m_document, m_currentFrame, m_state.exportPalette(), m_state.gammaValue)
                                             : Result<EditorContext>(current.failure());
        if (!read) {
            showStop(this, read.error());
            return;
        }
        context = std::move(read).value();
    }
    if (openEditor(this, context))
        renderEntry(m_currentFrame);
}

void MainWindow::exportFrame()
{
    if (!documentIsCurrent())
        return;
    // Held for the export: the window may take up another file meanwhile.
    const PixDocumentPtr document = m_document;
    const FrameLocation frame = document->location(m_currentFrame);
    const QByteArray& name = frame.name;
    // A BMP of no rows or no columns is one that other programs refuse to open.
    if (frame.pixelCount() == 0) {
        showStop(this, QStringLiteral("The frame %1 is %2x%3: it has no pixels to export.")
                           .arg(QString::fromLatin1(name)).arg(frame.rowLength).arg(frame.height));
        return;
    }
    ExportFrameDialog form(defaultExportName(name), this);
    if (form.exec() != QDialog::Accepted || !form.confirmed())
        return;
    // The colours the game shows, whatever the gamma bar says; a name ending
    // in ".png" gets the same indices and colours as an indexed PNG.
    const Status written = writeFrameImage(form.target(), document->bytes(), frame, m_state.exportPalette().colourTable());
    if (!written) {
        showStop(this, written.error());
        return;
    }
    m_state.lastExportDir = QFileInfo(form.target()).absolutePath();
    clearMessage();
    m_message->print(QStringLiteral("Exported to ") + form.target());
}

void MainWindow::exportSet()
{
    if (!documentIsCurrent())
        return;
    ExportSetDialog window(m_document, m_state.exportPalette(), this);
    window.exec();
}

void MainWindow::importFrames()
{
    indexFrames();
    if (!m_document)
        return;
    ImportSource source;
    source.pixPath = m_document->path();
    for (int k = 0; k < m_document->frameCount(); ++k)
        source.frameNames.append(m_document->frameName(k));
    source.currentFrame = m_currentFrame;
    source.picture = m_pixImage->picture();
    source.game = m_state.exportPalette();
    source.showFrame = [this](int k) {
        renderEntry(k);
        return m_pixImage->picture();
    };
    ImportDialog window(std::move(source), this);
    window.exec();
    // The import rewrote the file: it is read afresh, not trusted to look changed.
    m_document.reset();
    renderNewFile();
}

void MainWindow::restoreBackup()
{
    if (askYesNo(this, QStringLiteral("This will restore the image to it's original form.\r\rAre you sure?")) != Answer::Yes)
        return;
    const QString path = m_openPath.isEmpty() ? currentPixPath() : m_openPath;
    if (!waitWhileFileBusy(this, path))
        return;
    // The restored file is read afresh; nothing of the old one is held while
    // it is replaced.
    m_document.reset();
    const Result<RestoreDone> restored = [&] {
        BusyCursor busy;
        return quill::restoreBackup(path);
    }();
    // "not found" only when there is no backup: a file in use or a failed
    // copy leaves the backup there, and the user must not think it lost.
    if (!restored) {
        showStop(this, restored.failure().kind == ErrorKind::Missing ? QStringLiteral("Backup file not found.\r\rFile not restored.")
                                                                     : restored.error() + QStringLiteral("\r\rFile not restored."));
        return;
    }
    showFileFromStart();
    if (restored->backupKept)
        showStop(this, restored->backupKept->message);
}

void MainWindow::previewFrames()
{
    if (!documentIsCurrent())
        return;
    if (!m_preview)
        m_preview = new Preview(m_state.tmpBmpPath(), this);
    m_preview->setSource(m_document, m_state.palette());
    // The sheet shows at most its slots' worth; the list keeps every frame.
    listAllFrames(false);
    setCursor(Qt::WaitCursor);
    m_preview->exec();
    unsetCursor();
    if (const std::optional<int> choice = m_preview->choice())
        renderEntry(*choice);
}

} // namespace quill
