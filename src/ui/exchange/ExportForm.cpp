/*
 * Lets the user pick a folder and a file name and joins them into one path, without writing a file
 * itself. A change of drive moves the directory list, whose signal moves the file list, and a
 * click on a file fills the name box. confirm() stores the result before it closes the window, so
 * the caller reads confirmed() and target() afterwards.
 */
#include "ui/exchange/ExportForm.h"

#include "ui/common/DialogParts.h"
#include "ui/common/FileLists.h"
#include "ui/common/MessageBoxes.h"
#include "core/pix/GamePaths.h"

#include <QDir>
#include <QEvent>
#include <QLineEdit>

namespace quill {

ExportForm::ExportForm(const QString& defaultName, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExportForm"));
    setWindowTitle(QStringLiteral("Export to BMP"));
    makeFixedDialog(this, 6135, 3330);
    // Only its two buttons close it.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    // Has to run before the name is set below, as m_fileName is null until then.
    buildControls();
    centreOnScreen(this);
    m_fileName->setText(defaultName);
}

void ExportForm::buildControls()
{
    dialogLabel(this, "Label1", QStringLiteral("File Name:"), 120, 120, 2055);
    m_fileName = placed(new QLineEdit(this), "FileName", 120, 360, 2055, 315);
    m_file1 = placed(new FileList(QStringLiteral("*.bmp"), this), "File1", 120, 720, 2055, 2415);
    dialogLabel(this, "Label2", QStringLiteral("Directories:"), 2280, 120, 2295);
    dialogLabel(this, "Label3", QStringLiteral("Current Directory"), 2280, 360, 2295);
    m_dir1 = placed(new DirList(this), "Dir1", 2280, 600, 2295, 1815);
    dialogLabel(this, "Label4", QStringLiteral("Drives:"), 2280, 2520, 2295);
    m_drive1 = placed(new DriveList(this), "Drive1", 2280, 2760, 2295, 315);
    QPushButton* ok = dialogButton(this, "OkButton", QStringLiteral("Ok"), 4740, 120);
    QPushButton* cancel = dialogButton(this, "CancelButton", QStringLiteral("Cancel"), 4740, 600);
    ok->setDefault(true);

    connect(m_dir1, &DirList::pathChanged, m_file1, &FileList::setPath);
    connect(m_drive1, &DriveList::driveChanged, this, [this](const QString& root) {
        if (!m_dir1->setPath(root))
            showMessage(this, QStringLiteral("Error reading Drive"));
    });
    connect(m_file1, &FileList::fileClicked, this, [this] {
        m_fileName->setText(m_file1->fileName());
        m_fileName->setFocus();
        m_fileName->selectAll();
    });
    connect(ok, &QPushButton::clicked, this, &ExportForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Comes after the connections, so that a pathChanged signal sent from here reaches the file
    // list.
    m_dir1->setPath(QDir::currentPath());
    m_drive1->showDriveOf(QDir::currentPath());
}

bool ExportForm::event(QEvent* event)
{
    // Selects the whole name whenever the window becomes active, so typing replaces the suggested
    // one.
    if (event->type() == QEvent::WindowActivate)
        m_fileName->selectAll();
    return QDialog::event(event);
}

void ExportForm::confirm()
{
    m_confirmed = true;
    // The name is taken as typed: no extension is added to it.
    m_target = withTrailingSeparator(m_dir1->path()) + m_fileName->text();
    accept();
}

} // namespace quill
