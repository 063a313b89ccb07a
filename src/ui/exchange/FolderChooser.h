#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace quill {

class DirList;
class DriveList;

// The controls the set export and the game-folder chooser share: a folder
// label, the drive and folder lists, a note, the main button and Cancel,
// in the one window layout both show. The lists follow each other; Cancel
// and the close box reject the window.
struct FolderPickerParts {
    QLabel* folderLabel = nullptr;
    DriveList* driveList = nullptr;
    DirList* folderList = nullptr;
    QLabel* note = nullptr;
    QCheckBox* pngChoice = nullptr; // only where the caller asked for it
    QPushButton* confirmButton = nullptr;
};

struct FolderPickerTexts {
    QString title;
    QString folderLabel;
    QString note;
    QString confirmCaption;
    bool withPngChoice = false;
};

FolderPickerParts buildFolderPicker(QDialog* window, const FolderPickerTexts& texts);

// "Select Your Carmageddon Directory": the folder chooser of the
// game-location window. Its answer is the folder as the list gives it (no
// separator appended), or nothing when the user backed out.
class GameFolderChooser : public QDialog {
    Q_OBJECT
public:
    // The list starts at `typed` when that is a folder, else at the current directory.
    explicit GameFolderChooser(const QString& typed, QWidget* parent = nullptr);

    const std::optional<QString>& chosen() const { return m_chosen; }

private:
    FolderPickerParts m_parts;
    std::optional<QString> m_chosen;
};

std::optional<QString> chooseGameFolder(const QString& typed, QWidget* parent);

} // namespace quill
