/*
 * Lets a window browse from drive to folder to file with three list widgets, each keeping its own
 * place. A drive picked by the user goes through followDrives into DirList::setPath, which checks
 * the folder, rebuilds the rows and then emits pathChanged for a file list to follow. FileList
 * rereads its folder whenever its path or patterns are set. The drives come from one provider
 * shared by the whole process.
 */
#include "ui/common/FileLists.h"

#include "core/pix/GamePaths.h"
#include "ui/common/DrawnParts.h"
#include "ui/common/MessageBoxes.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStorageInfo>

namespace quill {

namespace {

DriveList::Provider& provider()
{
    static DriveList::Provider current = &DriveList::systemDrives;
    return current;
}

bool isRemovableMount(const QString& root)
{
    for (const char* prefix : {"/media/", "/mnt/", "/run/media/", "/Volumes/"}) {
        if (root.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

} // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    refresh();
    // QComboBox emits activated only for a choice by the user, so filling the list, refresh and
    // showDriveOf can set the index without emitting driveChanged.
    connect(this, &QComboBox::activated, this, [this](int) { emit driveChanged(drive()); });
}

void DriveList::setProvider(Provider newProvider)
{
    // Lists already built keep their drives until their next refresh; an empty function brings
    // systemDrives back.
    provider() = newProvider ? std::move(newProvider) : Provider(&DriveList::systemDrives);
}

QStringList DriveList::systemDrives()
{
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = QDir::toNativeSeparators(volume.rootPath());
        // Matches "C:" and "C:\". The length is tested before root[1] is read, so "/" is not
        // indexed past its end.
        const bool letter = root.size() <= 3 && root.size() >= 2 && root[1] == QLatin1Char(':');
        if (letter || root == QLatin1String("/") || isRemovableMount(root))
            roots.append(withTrailingSeparator(root));
    }
    roots.removeDuplicates();
    roots.sort(Qt::CaseInsensitive);
    return roots;
}

void DriveList::refresh()
{
    const QString current = drive();
    clear();
    addItems(provider()());
    // When the old drive is gone, the first entry stays current, as QComboBox selects it on
    // filling an empty list.
    const int index = findText(current);
    if (index >= 0)
        setCurrentIndex(index);
}

void DriveList::showDriveOf(const QString& path)
{
    // The added separator lets a mount point match itself: "/media/usb" becomes "/media/usb/",
    // which starts with the root of that name. "/" matches too, so the longest root wins.
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) + QDir::separator();
    int best = -1;
    for (int i = 0; i < count(); ++i) {
        const QString root = itemText(i);
        if (native.startsWith(root, Qt::CaseInsensitive) && (best < 0 || root.size() > itemText(best).size()))
            best = i;
    }
    if (best >= 0)
        setCurrentIndex(best);
}

DirList::DirList(QWidget* parent) : QListWidget(parent)
{
    // Every row is one line with the same icon size, so a folder of
    // thousands is laid out without measuring each row.
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemDoubleClicked, this, &DirList::openItem);
}

bool DirList::setPath(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir() || !info.isReadable() || !QDir(path).isReadable())
        return false;
    // Absolute and without "..", but symbolic links are not resolved: the rows show the path as it
    // was given.
    const QString canonical = QDir::toNativeSeparators(QDir::cleanPath(info.absoluteFilePath()));
    // The folder already shown counts as success, with no new listing and no signal.
    if (canonical == m_path)
        return true;
    // rebuild reads m_path, and listeners to pathChanged find both the path and the rows up to
    // date.
    m_path = canonical;
    rebuild();
    emit pathChanged(m_path);
    return true;
}

void DirList::rebuild()
{
    clear();
    const QIcon open = folderIcon(true);
    const QIcon closed = folderIcon(false);

    QStringList chain;
    // Climbs until cdUp fails at the root, prepending each folder so that the root comes first.
    for (QDir dir(m_path);; ) {
        chain.prepend(dir.absolutePath());
        if (!dir.cdUp())
            break;
    }
    int depth = 0;
    // For "/srv/art" the rows are "/", "srv" after two spaces and "art" after four; its subfolders
    // get six. The root is named by its path because its file name is empty. The full path goes in
    // UserRole, as the text is indented.
    for (const QString& folder : chain) {
        const QString name = depth == 0 ? QDir::toNativeSeparators(folder) : QFileInfo(folder).fileName();
        auto* item = new QListWidgetItem(open, QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(Qt::UserRole, folder);
        ++depth;
    }
    // Must run before the subfolders are added, while the last row is still the current folder.
    setCurrentRow(count() - 1);
    const QStringList subfolders = QDir(m_path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& sub : subfolders) {
        auto* item = new QListWidgetItem(closed, QString(depth * 2, QLatin1Char(' ')) + sub, this);
        item->setData(Qt::UserRole, QDir(m_path).filePath(sub));
    }
}

void DirList::openItem(QListWidgetItem* item)
{
    // toString gives a string of its own, which matters because setPath clears the list and
    // deletes this item.
    if (item)
        setPath(item->data(Qt::UserRole).toString());
}

void DirList::keyPressEvent(QKeyEvent* event)
{
    // Not handed to the base class, which would let Enter travel on to the dialog and press its
    // default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openItem(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

FileList::FileList(const QString& pattern, QWidget* parent) : QListWidget(parent), m_patterns{pattern}
{
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { emit fileClicked(); });
}

void FileList::setPatterns(const QStringList& patterns)
{
    m_patterns = patterns;
    refresh();
}

void FileList::setPath(const QString& path)
{
    m_path = QDir::toNativeSeparators(path);
    refresh();
}

// The selected file stays selected when it is still there.
void FileList::refresh()
{
    const QString selected = fileName();
    clear();
    // An empty path would make QDir list the program's current folder.
    if (m_path.isEmpty())
        return;
    // QDir matches name filters without regard to case unless told otherwise.
    addItems(QDir(m_path).entryList(m_patterns, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase));
    const QList<QListWidgetItem*> found = findItems(selected, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!selected.isEmpty() && !found.isEmpty()) {
        setCurrentItem(found.first());
        found.first()->setSelected(true);
    }
}

QString FileList::fileName() const
{
    // A row can be current without being selected; only a selected one counts as the chosen file.
    const QListWidgetItem* item = currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

// A folder in the name moves the list even when the file is then not found. Selecting here does
// not emit fileClicked.
bool FileList::setFileName(const QString& name)
{
    QString file = name;
    const QFileInfo info(name);
    if (name.contains(QLatin1Char('/')) || name.contains(QDir::separator())) {
        setPath(info.absolutePath());
        file = info.fileName();
    }
    // Compares whole names without regard to case. Where "A.png" and "a.png" both exist, the loop
    // below prefers the exact spelling.
    const QList<QListWidgetItem*> found = findItems(file, Qt::MatchFixedString);
    if (found.isEmpty())
        return false;
    QListWidgetItem* exact = found.first();
    for (QListWidgetItem* item : found) {
        if (item->text() == file)
            exact = item;
    }
    setCurrentItem(exact);
    exact->setSelected(true);
    scrollToItem(exact);
    return true;
}

QString FileList::filePath() const
{
    return withTrailingSeparator(m_path) + fileName();
}

void FileList::keyPressEvent(QKeyEvent* event)
{
    // Arrow keys count as a click only if they moved to another row, so pressing Down on the last
    // file emits nothing.
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before && currentRow() >= 0)
        emit fileClicked();
}

void followDrives(QWidget* window, DriveList* drives, DirList* folders)
{
    // With the window as context, the connection ends when the window is destroyed; `folders` is a
    // bare pointer and must live as long as the connection.
    QObject::connect(drives, &DriveList::driveChanged, window, [window, folders](const QString& root) {
        if (!folders->setPath(root))
            showMessage(window, QStringLiteral("Error reading Drive"));
    });
}

} // namespace quill
