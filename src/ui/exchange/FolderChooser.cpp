/*
 * Lays out and wires a folder-picking window shared by several dialogs, then builds the
 * game-folder chooser on it. The builder connects Cancel and the two lists, but leaves the confirm
 * button and the starting folder to its caller. The chooser stores the folder only on
 * confirmation, so an empty answer means the user backed out.
 */
#include "ui/exchange/FolderChooser.h"

#include "ui/common/DialogParts.h"
#include "ui/common/FileLists.h"
#include "ui/common/MessageBoxes.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace quill {

// The returned pointers don't own anything: the controls are children of the window and are
// deleted with it.
FolderPickerParts buildFolderPicker(QDialog* window, const FolderPickerTexts& texts)
{
    window->setObjectName(QStringLiteral("ExportSet"));
    window->setWindowTitle(texts.title);
    makeFixedDialog(window, 4050, 3165);
    window->setWindowFlag(Qt::WindowCloseButtonHint, true);

    // Made in the order the focus moves through them.
    FolderPickerParts parts;
    parts.folderLabel = dialogLabel(window, "Label1", texts.folderLabel, 120, 120, 2175);
    parts.driveList = placed(new DriveList(window), "Drive1", 120, 360, 2175, 315);
    parts.folderList = placed(new DirList(window), "Dir1", 120, 720, 2175, 1935);
    parts.note = wrappedLabel(window, "Note", texts.note, 2400, 120, 1455, 1215);
    parts.note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    if (texts.withPngChoice) {
        // Indexed PNG keeps the same indices and colours for editors that prefer it.
        parts.pngChoice = placed(new QCheckBox(QStringLiteral("As indexed &PNG"), window), "PngCheck", 2400, 1380, 1455, 255);
        narrowToFit(parts.pngChoice, parts.pngChoice->text(), parts.pngChoice->width() - 22); // room for the box itself
    }
    parts.confirmButton = dialogButton(window, "ExportSetButton", texts.confirmCaption, 2400, 1800, 1455);
    QPushButton* cancel = dialogButton(window, "Command1", QStringLiteral("Cancel"), 2400, 2280, 1455);
    parts.confirmButton->setDefault(true);

    DirList* folders = parts.folderList;
    followDrives(window, parts.driveList, folders);
    // The other direction of the link: a folder change from any source, setPath() included, can
    // move the drive list along.
    QObject::connect(folders, &DirList::pathChanged, parts.driveList, &DriveList::showDriveOf);
    QObject::connect(cancel, &QPushButton::clicked, window, &QDialog::reject);
    return parts;
}

GameFolderChooser::GameFolderChooser(const QString& typed, QWidget* parent) : QDialog(parent)
{
    // The last field is left out, so withPngChoice stays false and m_parts.pngChoice stays null.
    m_parts = buildFolderPicker(this, {QStringLiteral("Select Your Carmageddon Directory"),
                                       QStringLiteral("Caramgeddon Directory:"), QString(), QStringLiteral("Ok")});
    if (!m_parts.folderList->setPath(typed))
        m_parts.folderList->setPath(QDir::currentPath());
    connect(m_parts.confirmButton, &QPushButton::clicked, this, [this] {
        // The path is copied before accept(), so it is there once exec() returns.
        m_chosen = m_parts.folderList->path();
        accept();
    });
    centreOnScreen(this);
}

std::optional<QString> chooseGameFolder(const QString& typed, QWidget* parent)
{
    GameFolderChooser chooser(typed, parent);
    // The return code isn't needed, as chosen() is filled only by the confirm button.
    chooser.exec();
    return chooser.chosen();
}

} // namespace quill
