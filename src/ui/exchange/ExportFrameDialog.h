#pragma once

#include <QDialog>

class QLineEdit;

namespace quill {

class DirList;
class DriveList;
class FileList;

// "Export to BMP": picks the folder and file name for the frame on show.
// Ok confirms (`confirmed()`), Cancel leaves nothing to do.
class ExportFrameDialog : public QDialog {
    Q_OBJECT
public:
    ExportFrameDialog(const QString& defaultName, QWidget* parent = nullptr);

    bool confirmed() const { return m_confirmed; }
    // The folder of the directory list with its separator, then the typed name.
    QString target() const { return m_target; }

protected:
    bool event(QEvent* event) override;

private:
    void buildControls();
    void confirm();

    bool m_confirmed = false;
    QString m_target;
    QLineEdit* m_fileName = nullptr;
    FileList* m_fileList = nullptr;
    DirList* m_folderList = nullptr;
    DriveList* m_driveList = nullptr;
};

} // namespace quill
