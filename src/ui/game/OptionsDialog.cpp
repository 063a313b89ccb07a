/*
 * Builds a fixed-size window for editing the settings held in the shared application state, and
 * writes them to the configuration file when Ok is pressed. The controls are only a working copy:
 * showSettings fills them from memory, and confirm is the one place that copies them back, after
 * both text lengths have passed. The help windows and the change of game directory are run through
 * openFromHere, which refills the controls afterwards and so drops edits not yet confirmed. The
 * picture editor's chooser bypasses that step, because its result has to stay in the entry box
 * until Ok.
 */
#include "ui/game/OptionsDialog.h"

#include "core/game/ConfigFile.h"
#include "ui/game/GameChange.h"
#include "ui/help/AboutDialog.h"
#include "ui/help/ReadmeDialog.h"
#include "ui/common/AppState.h"
#include "ui/common/DialogParts.h"
#include "ui/common/FileChooser.h"
#include "ui/common/MessageBoxes.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>

namespace quill {

namespace {

// Two frames side by side with their margins: 120 + 3135 + 105 + 3135 + 120 = 6615, so a change to
// kFrameWidth has to be matched here and in the right frame's left edge, 3360.
constexpr int kWidthTwips = 6615;
// The design's height, and the row the picture editor's setting adds to
// "General Options".
constexpr int kEditorRow = 720;
// What stands below the picture editor's row is shifted by the same kEditorRow, so the gaps
// between the frames and the buttons stay as they were.
constexpr int kHeightTwips = 4215 + kEditorRow;
constexpr int kFrameWidth = 3135;
// Left of the explanatory labels beside the buttons of "Other Options".
constexpr int kNoteLeft = 1290;
// The note ends at 1290 + 1755 = 3045, just inside the frame's width of 3135.
constexpr int kNoteWidth = 1755;

QGroupBox* frame(QWidget* parent, const char* name, const QString& title, int left, int top, int height)
{
    return placed(new QGroupBox(title, parent), name, left, top, kFrameWidth, height);
}

// The caption's width is measured without its '&', which marks the shortcut key and is not drawn.
// Counting it would make the share of the box and spacing come out too small and leave the caption
// more room than it has. With a size hint of 200 pixels and a text of 180, the mark takes 20.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, int top)
{
    QCheckBox* box = placed(new QCheckBox(caption, parent), name, 120, top, kFrameWidth - 240, 255);
    // The caption has what the box itself, its spacing and margins leave.
    const int mark = box->sizeHint().width() - box->fontMetrics().horizontalAdvance(QString(caption).remove(QLatin1Char('&')));
    narrowToFit(box, caption, box->width() - mark);
    return box;
}

enum class Lines { One, Two };

// An explanatory label beside its button, centred on it.
QLabel* note(QWidget* parent, const char* name, const QString& text, int buttonTop, Lines lines)
{
    // Starting 45 higher and being 465 tall puts the label's middle about 187 below the button's
    // top: beside a button at 330 it runs from 285 to 750.
    const int top = buttonTop - 45;
    QLabel* label = lines == Lines::Two ? wrappedLabel(parent, name, text, kNoteLeft, top, kNoteWidth, 465)
                                        : dialogLabel(parent, name, text, kNoteLeft, top, kNoteWidth, 465);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QPushButton* frameButton(QWidget* parent, const char* name, const QString& caption, int top)
{
    QPushButton* button = dialogButton(parent, name, caption, 120, top, 1095);
    // Otherwise a button in a dialog becomes the default while it has the focus, taking that role
    // from Ok.
    button->setAutoDefault(false);
    return button;
}

// Gives only 0 or 1, so a damaged value, shown as unchecked, is replaced by 0 at the next Ok.
qint16 stateOf(const QCheckBox* box)
{
    return box->isChecked() ? 1 : 0;
}

} // namespace

OptionsDialog::OptionsDialog(AppState& state, QWidget* parent) : QDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("Options"));
    setWindowTitle(QStringLiteral("Options"));
    setFont(regularFont());
    makeFixedDialog(this, kWidthTwips, kHeightTwips);
    buildGeneralOptions();
    buildLaunchOptions();
    buildOtherOptions();
    m_ok = dialogButton(this, "OkButton", QStringLiteral("Ok"), 3960, 3360 + kEditorRow);
    m_cancel = dialogButton(this, "CancelButton", QStringLiteral("Cancel"), 5280, 3360 + kEditorRow);
    m_ok->setDefault(true);
    // Has to follow the three build methods and both buttons above, since the control pointers are
    // null until then.
    connectControls();
    centreOnScreen(this);
    showSettings();
}

QGroupBox* OptionsDialog::buildGeneralOptions()
{
    // The frame runs from 120 to 1935, which leaves 105 before "Launch Options" begins at 2040.
    QGroupBox* box = frame(this, "Frame3", QStringLiteral("General Options"), 120, 120, 1095 + kEditorRow);
    m_showAbout = checkBox(box, "ShowAbout", QStringLiteral("Show About Screen on Exit"), 330);
    dialogLabel(box, "Label5", QStringLiteral("More general options coming soon!"), 120, 690, kFrameWidth - 240);
    constexpr int browseWidth = 855;
    dialogLabel(box, "Label8", QStringLiteral("Picture editor (empty: the desktop's own):"), 120, 1020, kFrameWidth - 240);
    // The entry is 3135 - 300 - 855 = 1980 wide and ends at 2100; Browse starts at 2160 and ends
    // 120 short of the frame's edge.
    m_pictureEditor = placed(new QLineEdit(box), "PictureEditor", 120, 1290, kFrameWidth - 300 - browseWidth, 315);
    m_pictureEditor->setMaxLength(kMaxParamBytes);
    m_browseEditor = dialogButton(box, "BrowseEditorButton", QStringLiteral("&Browse..."), kFrameWidth - 120 - browseWidth, 1260, browseWidth);
    m_browseEditor->setAutoDefault(false);
    return box;
}

QGroupBox* OptionsDialog::buildLaunchOptions()
{
    QGroupBox* box = frame(this, "Frame1", QStringLiteral("Launch Options"), 120, 1320 + kEditorRow, 2415);
    m_launchSvga = checkBox(box, "LaunchSVGA", QStringLiteral("Launch Carmageddon in &SVGA"), 360);
    m_useDosExe = checkBox(box, "UseDOSEXE", QStringLiteral("&Use DOS EXE (instead of Carma 95)"), 720);
    dialogLabel(box, "Label2", QStringLiteral("Additonal Command-Line parameters:"), 120, 1200, kFrameWidth - 240);
    m_param = placed(new QLineEdit(box), "Param", 120, 1500, kFrameWidth - 240, 315);
    // Record 4 holds at most this many bytes; Ok counts them once more,
    // since a character may take more than one.
    m_param->setMaxLength(kMaxParamBytes);
    return box;
}

QGroupBox* OptionsDialog::buildOtherOptions()
{
    QGroupBox* box = frame(this, "Frame2", QStringLiteral("Other Options"), 3360, 120, 3015 + kEditorRow);
    m_changeDir = frameButton(box, "Command1", QStringLiteral("Change &Dir"), 330);
    note(box, "Label1", QStringLiteral("Change Your Carma Path"), 330, Lines::One);
    QPushButton* copyCd = frameButton(box, "Command2", QStringLiteral("Copy CD"), 870);
    copyCd->setEnabled(false); // the copy was never written
    note(box, "Label3", QStringLiteral("Copy groups of PIX files from your CD."), 870, Lines::Two);
    dialogLabel(box, "Label6", QStringLiteral("More Options will be coming soon!"), 120, 1440, kFrameWidth - 240);
    m_readme = frameButton(box, "Command4", QStringLiteral("ReadMe!"), 1890);
    note(box, "Label7", QStringLiteral("Help and information about this program."), 1890, Lines::Two);
    m_about = frameButton(box, "Command3", QStringLiteral("About"), 2430);
    note(box, "Label4", QStringLiteral("About Quillmark"), 2430, Lines::One);
    return box;
}

void OptionsDialog::connectControls()
{
    connect(m_ok, &QPushButton::clicked, this, &OptionsDialog::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The signal is emitted from inside changeGameDir, so its directly connected receivers run
    // before this window's controls are refilled.
    connect(m_changeDir, &QPushButton::clicked, this, [this] {
        openFromHere([this] { changeGameDir(m_state, this, [this] { emit gameDirChanged(); }); });
    });
    connect(m_readme, &QPushButton::clicked, this, [this] {
        openFromHere([this] {
            ReadmeDialog readme(m_state.appDir, this);
            readme.exec();
        });
    });
    // Connected without openFromHere: a refill after the chooser would overwrite the picked path
    // and the other unconfirmed edits with the settings in memory.
    connect(m_browseEditor, &QPushButton::clicked, this, &OptionsDialog::browseForEditor);
    connect(m_about, &QPushButton::clicked, this, [this] {
        openFromHere([this] {
            AboutDialog about(this);
            about.exec();
        });
    });
}

// The window object outlives Ok and Cancel, so each new opening has to replace what the last one
// left in the controls.
void OptionsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    showSettings();
}

// Relies on `open` blocking until its window is closed; with one that returned at once, the refill
// would come too early. A box ticked but not confirmed before opening About is back at its stored
// state afterwards.
void OptionsDialog::openFromHere(const std::function<void()>& open)
{
    open();
    showSettings();
}

// A value other than 1 (only a damaged file holds one) shows unchecked.
void OptionsDialog::showSettings()
{
    const Settings& settings = m_state.settings;
    m_launchSvga->setChecked(settings.launchSvga == 1);
    m_useDosExe->setChecked(settings.useDosExe == 1);
    m_showAbout->setChecked(settings.showAbout == 1);
    m_param->setText(settings.param);
    m_pictureEditor->setText(settings.pictureEditor);
}

// The program's own chooser, any file; what is picked stands in the box
// until Ok or Cancel.
void OptionsDialog::browseForEditor()
{
    ChooserSetup setup;
    setup.objectName = "EditorChooser";
    setup.title = QStringLiteral("Picture editor");
    setup.types = {{QStringLiteral("All files (*)"), {QStringLiteral("*")}}};
    // "/opt/paint/edit" opens the chooser in /opt/paint with "edit" as the name. A bare "edit"
    // keeps its name but starts in /usr/bin, and an empty box starts there with no name.
    const QFileInfo current(m_pictureEditor->text().trimmed());
    setup.folder = current.isAbsolute() ? current.absolutePath() : QStringLiteral("/usr/bin");
    setup.name = current.fileName();
    const QStringList chosen = chooseFiles(this, setup);
    // An empty list means nothing was picked, and the entry keeps its text.
    if (!chosen.isEmpty())
        m_pictureEditor->setText(QDir::toNativeSeparators(chosen.first()));
}

// Both lengths are checked before any setting is touched, so a refused entry leaves memory and
// file unchanged and the window open. The limit is in bytes of the local encoding: in UTF-8 an
// accented letter such as "é" counts as two.
void OptionsDialog::confirm()
{
    const QString param = m_param->text();
    if (param.toLocal8Bit().size() > kMaxParamBytes) {
        showStop(this, QStringLiteral("The additional command-line parameters are too long: at most %1 characters "
                                      "fit in the configuration file.")
                           .arg(kMaxParamBytes));
        return;
    }
    // Surrounding blanks are dropped from the path, whereas the command-line parameters are kept
    // exactly as typed.
    const QString editor = m_pictureEditor->text().trimmed();
    if (editor.toLocal8Bit().size() > kMaxParamBytes) {
        showStop(this, QStringLiteral("The picture editor's path is too long: at most %1 characters fit in the configuration file.")
                           .arg(kMaxParamBytes));
        return;
    }
    Settings& settings = m_state.settings;
    settings.launchSvga = stateOf(m_launchSvga);
    settings.useDosExe = stateOf(m_useDosExe);
    settings.showAbout = stateOf(m_showAbout);
    settings.param = param;
    // The settings hold for this run even when the file cannot keep them.
    if (const Status written = writeConfigSettings(m_state.configPath(), settings); !written)
        showStop(this, QStringLiteral("The options could not be saved:\r%1").arg(written.error()));
    // The editor has its own write, made only when the path differs from the one in memory. While
    // writeConfigSettings runs above, `settings` still carries the previous path.
    if (editor != settings.pictureEditor) {
        settings.pictureEditor = editor;
        if (const Status written = writeConfigPictureEditor(m_state.configPath(), editor); !written)
            showStop(this, QStringLiteral("The picture editor could not be saved:\r%1").arg(written.error()));
    }
    // Reached after a failed write too: the user has been told, and the new values are already in
    // memory.
    accept();
}

} // namespace quill
