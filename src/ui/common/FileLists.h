#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <QStringList>

#include <functional>

namespace quill {

// The drive, directory and file lists of every window that browses files.
// A drive change points the directory list at the drive; a directory change
// points the file list at the directory.

// Drives are the roots of the mounted file systems: drive letters on Windows;
// elsewhere "/" and the mount points of removable media.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    using Provider = std::function<QStringList()>;

    explicit DriveList(QWidget* parent = nullptr);

    // Tests (and machines with unusual mounts) can give the list of drives.
    static void setProvider(Provider provider);
    static QStringList systemDrives();

    QString drive() const { return currentText(); }
    // Shows the drive holding `path` without announcing a change.
    void showDriveOf(const QString& path);
    void refresh();

signals:
    void driveChanged(const QString& root);
};

// The folders from the root down to the current one, then its subfolders.
// Double-click or Enter opens a folder.
class DirList : public QListWidget {
    Q_OBJECT
public:
    explicit DirList(QWidget* parent = nullptr);

    QString path() const { return m_path; }
    // False (and nothing changes) when the folder cannot be read.
    bool setPath(const QString& path);

signals:
    void pathChanged(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openItem(QListWidgetItem* item);
    void rebuild();

    QString m_path;
};

// The files of one folder that match a pattern, without regard to case.
class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(const QString& pattern, QWidget* parent = nullptr);

    // The file types shown, as a chooser's type list sets them ("*.bmp", "*.png").
    void setPatterns(const QStringList& patterns);
    QStringList patterns() const { return m_patterns; }

    QString path() const { return m_path; }
    void setPath(const QString& path);
    void refresh();
    QString fileName() const;
    // Selects `name`; a name with a folder in it moves the list there first.
    // Returns false when no listed file matches.
    bool setFileName(const QString& name);
    // The folder with its separator, then the selected name.
    QString filePath() const;

signals:
    void fileClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_path;
    QStringList m_patterns;
};

// A drive chosen in `drives` opens in `folders`; one that cannot be read
// says so, and the folders stay where they were.
void followDrives(QWidget* window, DriveList* drives, DirList* folders);

} // namespace quill
