/*
 * Builds a fixed-size window that turns a folder and a typed name into one target path; it writes
 * no file itself. A click in the file list copies that name into the edit field, and confirming
 * joins the field to the folder list's path. The caller reads the result after the dialog closes.
 */
#include "ui/exchange/ExportFrameDialog.h"

#include "ui/common/DialogParts.h"
#include "ui/common/FileChooser.h"
#include "ui/common/FileLists.h"
#include "ui/common/MessageBoxes.h"
#include "core/pix/GamePaths.h"

#include <QDir>
#include <QEvent>
#include <QLineEdit>

namespace quill {

ExportFrameDialog::ExportFrameDialog(const QString& defaultName, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExportForm"));
    setWindowTitle(QStringLiteral("Export to BMP"));
    makeFixedDialog(this, 6135, 3330);
    // Only its two buttons close it.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    buildControls();
    centreOnScreen(this);
    // Has to follow buildControls(), which creates the field.
    m_fileName->setText(defaultName);
}

void ExportFrameDialog::buildControls()
{
    dialogLabel(this, "Label1", QStringLiteral("File Name:"), 120, 120, 2055);
    m_fileName = placed(new QLineEdit(this), "FileName", 120, 360, 2055, 315);
    m_fileList = placed(new FileList(QStringLiteral("*.bmp"), this), "File1", 120, 720, 2055, 2415);
    const FolderColumn column = placeFolderColumn(this, m_fileList);
    m_folderList = column.folders;
    m_driveList = column.drives;
    connect(m_fileList, &FileList::fileClicked, this, [this] {
        m_fileName->setText(m_fileList->fileName());
        m_fileName->setFocus();
        m_fileName->selectAll();
    });
    connect(column.ok, &QPushButton::clicked, this, &ExportFrameDialog::confirm);
    connect(column.cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_folderList->setPath(QDir::currentPath());
    m_driveList->showDriveOf(QDir::currentPath());
}

bool ExportFrameDialog::event(QEvent* event)
{
    // Runs on each return to the window too, so typing then replaces the whole name.
    if (event->type() == QEvent::WindowActivate)
        m_fileName->selectAll();
    return QDialog::event(event);
}

void ExportFrameDialog::confirm()
{
    m_confirmed = true;
    // The name is joined as typed: folder "pics" and name "a.bmp" give "pics/a.bmp".
    m_target = withTrailingSeparator(m_folderList->path()) + m_fileName->text();
    accept();
}

} // namespace quill
