#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quill {

class DirList;
class DriveList;
class FileList;

// One entry of a chooser's type list: what it says and the names it lists.
struct FileType {
    QString label;        // "PNG picture (*.png)"
    QStringList patterns; // "*.png"; the first names the extension a bare name gets
};

struct ChooserSetup {
    const char* objectName = "FileChooser";
    QString title;
    QList<FileType> types;
    int type = 0;
    QString folder;       // where the lists start; the current folder when empty or gone
    QString name;         // the proposed name
    bool existing = true; // the file must be there (to read), else any name (to write)
    bool several = false; // more than one file may be picked in the list
};

// The right-hand column of the program's file choosers, as the export window
// has it: the folders, the drives, Ok and Cancel. The folder list shows its
// files in `files`; a drive chosen opens in the folder list.
struct FolderColumn {
    DirList* folders = nullptr;
    DriveList* drives = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
FolderColumn placeFolderColumn(QDialog* dialog, FileList* files);

// The program's own kind of file chooser, laid out as the export window is:
// the file name, the files of the chosen type, the folders, the drives, and
// Ok and Cancel. A typed name without an extension gets the chosen type's.
class FileChooser : public QDialog {
    Q_OBJECT
public:
    explicit FileChooser(ChooserSetup setup, QWidget* parent = nullptr);

    // The files chosen on Ok, with their folder; empty after Cancel.
    QStringList chosen() const { return m_chosen; }
    int chosenType() const { return m_chosenType; }

private:
    void buildControls();
    void chooseType(int k);
    void showPicked();
    void confirm();
    QString withExtension(const QString& name) const;

    ChooserSetup m_setup;
    QStringList m_chosen;
    int m_chosenType = 0;
    QLineEdit* m_fileName = nullptr;
    FileList* m_fileList = nullptr;
    QComboBox* m_fileType = nullptr;
    DirList* m_folderList = nullptr;
    DriveList* m_driveList = nullptr;
};

// Opens a chooser and gives what was chosen; empty when the user gave up.
QStringList chooseFiles(QWidget* parent, const ChooserSetup& setup, int* type = nullptr);

// The pictures a frame can be read from, in the type lists of every chooser
// that takes them.
QList<FileType> pictureFileTypes();

} // namespace quill
