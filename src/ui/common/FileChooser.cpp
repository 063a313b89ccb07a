/*
 * Runs a modal dialog that picks files to open or names a file to write, and hands back their
 * paths. The name box is the meeting point: picks in the file list are written into it, a change
 * of type may alter its extension, and the paths are built from its text, not from the list. The
 * folder list drives the file list by signal, and the type box sets its patterns.
 */
#include "ui/common/FileChooser.h"

#include "ui/common/DialogParts.h"
#include "ui/common/FileLists.h"
#include "ui/common/MessageBoxes.h"
#include "core/pix/GamePaths.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace quill {

namespace {

// The names a typed text stands for: each quoted name, else the whole text.
QStringList typedNames(const QString& text)
{
    // Splitting at the quotes leaves the quoted names at odd places: "a.bmp" "b.bmp" gives an
    // empty part, a.bmp, a space, b.bmp and an empty part, so i takes 1 and 3.
    QStringList names;
    const QStringList parts = text.split(QLatin1Char('"'));
    for (qsizetype i = 1; i < parts.size(); i += 2) {
        if (!parts[i].trimmed().isEmpty())
            names.append(parts[i]);
    }
    if (names.isEmpty() && !text.trimmed().isEmpty())
        names.append(text.trimmed());
    return names;
}

} // namespace

// The column starts at 2280, so a caller's own controls must end left of that, as the chooser's do
// at 120 + 2055 = 2175.
FolderColumn placeFolderColumn(QDialog* dialog, FileList* files)
{
    dialogLabel(dialog, "Label2", QStringLiteral("Directories:"), 2280, 120, 2295);
    dialogLabel(dialog, "Label3", QStringLiteral("Current Directory"), 2280, 360, 2295);
    FolderColumn column;
    column.folders = placed(new DirList(dialog), "Dir1", 2280, 600, 2295, 1815);
    dialogLabel(dialog, "Label4", QStringLiteral("Drives:"), 2280, 2520, 2295);
    column.drives = placed(new DriveList(dialog), "Drive1", 2280, 2760, 2295, 315);
    column.ok = dialogButton(dialog, "OkButton", QStringLiteral("Ok"), 4740, 120);
    column.cancel = dialogButton(dialog, "CancelButton", QStringLiteral("Cancel"), 4740, 600);
    column.ok->setDefault(true);
    QObject::connect(column.folders, &DirList::pathChanged, files, &FileList::setPath);
    followDrives(dialog, column.drives, column.folders);
    return column;
}

// The first pattern of a type supplies the extension, so a bare name under the first entry becomes
// a .bmp.
QList<FileType> pictureFileTypes()
{
    return {{QStringLiteral("Pictures (*.bmp, *.png)"), {QStringLiteral("*.bmp"), QStringLiteral("*.png")}},
            {QStringLiteral("BMP pictures (*.bmp)"), {QStringLiteral("*.bmp")}},
            {QStringLiteral("PNG pictures (*.png)"), {QStringLiteral("*.png")}},
            {QStringLiteral("All files (*)"), {QStringLiteral("*")}}};
}

FileChooser::FileChooser(ChooserSetup setup, QWidget* parent) : QDialog(parent), m_setup(std::move(setup))
{
    setObjectName(QLatin1String(m_setup.objectName));
    setWindowTitle(m_setup.title);
    makeFixedDialog(this, 6135, 3330);
    buildControls();
    centreOnScreen(this);
    // Set after buildControls(), whose call of chooseType() could otherwise change the proposed
    // name's extension.
    m_fileName->setText(m_setup.name);
    m_fileName->selectAll();
}

void FileChooser::buildControls()
{
    dialogLabel(this, "Label1", QStringLiteral("File Name:"), 120, 120, 2055);
    m_fileName = placed(new QLineEdit(this), "FileName", 120, 360, 2055, 315);
    m_fileList = placed(new FileList(QStringLiteral("*"), this), "File1", 120, 720, 2055, 1935);
    if (m_setup.several)
        m_fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dialogLabel(this, "Label5", QStringLiteral("List Files of Type:"), 120, 2700, 2055);
    m_fileType = placed(new QComboBox(this), "FileType", 120, 2940, 2055, 315);
    for (const FileType& type : m_setup.types)
        m_fileType->addItem(type.label);
    const FolderColumn column = placeFolderColumn(this, m_fileList);
    m_folderList = column.folders;
    m_driveList = column.drives;
    connect(m_fileList, &FileList::fileClicked, this, &FileChooser::showPicked);
    connect(m_fileList, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_setup.several)
            showPicked();
    });
    // confirm() reads the name box, so the pick has to be written there first.
    connect(m_fileList, &QListWidget::itemDoubleClicked, this, [this] {
        showPicked();
        confirm();
    });
    connect(m_fileType, &QComboBox::currentIndexChanged, this, &FileChooser::chooseType);
    connect(column.ok, &QPushButton::clicked, this, &FileChooser::confirm);
    connect(column.cancel, &QPushButton::clicked, this, &QDialog::reject);

    const QString start = QFileInfo(m_setup.folder).isDir() ? m_setup.folder : QDir::currentPath();
    m_folderList->setPath(start);
    m_driveList->showDriveOf(start);
    // An index out of range is pulled in, 9 of 4 types becoming 3. Without types it is -1, since
    // std::clamp needs a lower bound no greater than the upper.
    const int type = m_setup.types.isEmpty() ? -1 : std::clamp(m_setup.type, 0, int(m_setup.types.size()) - 1);
    m_fileType->setCurrentIndex(type);
    // Called directly because the box already stands at 0 once its first item is added, and
    // setting 0 again sends no signal.
    chooseType(type);
}

// A name to write whose extension is another type's follows the type chosen,
// so the file says what it holds.
void FileChooser::chooseType(int k)
{
    if (k < 0 || k >= m_setup.types.size())
        return;
    m_fileList->setPatterns(m_setup.types[k].patterns);
    if (m_setup.existing)
        return;
    const QString name = m_fileName->text();
    const QString suffix = QFileInfo(name).suffix();
    // With car.bmp in the box and "*.png" just chosen, the .bmp type matches, the name is cut to
    // car and withExtension() makes it car.png.
    for (const FileType& type : std::as_const(m_setup.types)) {
        if (!suffix.isEmpty() && type.patterns.value(0).compare(QStringLiteral("*.") + suffix, Qt::CaseInsensitive) == 0) {
            m_fileName->setText(withExtension(name.left(name.size() - suffix.size() - 1)));
            return;
        }
    }
}

void FileChooser::showPicked()
{
    QStringList names;
    for (const QListWidgetItem* item : m_fileList->selectedItems())
        names.append(item->text());
    // A single name goes in unquoted, since typedNames() takes unquoted text whole, inner spaces
    // included.
    if (names.size() == 1)
        m_fileName->setText(names.first());
    else if (names.size() > 1)
        m_fileName->setText(QLatin1Char('"') + names.join(QStringLiteral("\" \"")) + QLatin1Char('"'));
}

QString FileChooser::withExtension(const QString& name) const
{
    const int k = m_fileType->currentIndex();
    if (k < 0 || !QFileInfo(name).suffix().isEmpty())
        return name;
    // Without its star "*.bmp" gives .bmp; a bare "*" names no extension, so the name stays as it
    // is.
    const QString pattern = m_setup.types[k].patterns.value(0);
    if (!pattern.startsWith(QLatin1String("*.")) || pattern.contains(QLatin1Char('?')) || pattern.size() < 3)
        return name;
    return name + pattern.mid(1);
}

void FileChooser::confirm()
{
    QStringList names = typedNames(m_fileName->text());
    if (names.isEmpty())
        return;
    if (!m_setup.several)
        names = names.mid(0, 1);
    QStringList paths;
    for (const QString& name : std::as_const(names)) {
        const QString typed = QDir::isAbsolutePath(name) ? name : withTrailingSeparator(m_folderList->path()) + name;
        // When writing, a typed name that already exists is kept as typed; only one not found may
        // gain the type's extension.
        const QString path = m_setup.existing || QFileInfo::exists(typed) ? typed : withExtension(typed);
        if (m_setup.existing && !QFileInfo(path).isFile()) {
            showStop(this, QStringLiteral("%1\rFile not found.").arg(QDir::toNativeSeparators(path)));
            return;
        }
        paths.append(path);
    }
    // Stored only after every name has passed, so one missing file leaves the dialog open and
    // nothing chosen.
    m_chosen = paths;
    m_chosenType = m_fileType->currentIndex();
    accept();
}

QStringList chooseFiles(QWidget* parent, const ChooserSetup& setup, int* type)
{
    FileChooser chooser(setup, parent);
    // A cancelled dialog leaves *type untouched.
    if (chooser.exec() != QDialog::Accepted)
        return {};
    if (type)
        *type = chooser.chosenType();
    return chooser.chosen();
}

} // namespace quill
