#include "ui/game/GameLocationDialog.h"

#include "ui/common/DialogParts.h"

#include "ui/exchange/FolderChooser.h"
#include "core/game/CdDrives.h"
#include "core/game/GameDir.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/Twips.h"

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStringList>

namespace quill {

namespace {

constexpr int kWidthTwips = 6690;
constexpr int kHeightTwips = 2910;

QLabel* makeLabel(QWidget* parent, const char* name, const char* text, Qt::Alignment alignment)
{
    auto* label = named(new QLabel(QString::fromLatin1(text), parent), name);
    label->setAlignment(alignment | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const char* caption)
{
    auto* button = named(new QPushButton(QString::fromLatin1(caption), parent), name);
    // Enter on a focused button presses that button, as Space does; with the
    // focus anywhere else the window's default, Ok, takes it.
    button->setAutoDefault(true);
    return button;
}

// One half of the etched rule across the window.
QFrame* makeRuleLine(QWidget* parent, const char* name, const QColor& colour)
{
    auto* line = named(new QFrame(parent), name);
    line->setFrameShape(QFrame::NoFrame);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    line->setAutoFillBackground(true);
    return line;
}

} // namespace

GameLocationDialog::GameLocationDialog(QString& proposedDir, QWidget* parent) : QDialog(parent), m_proposedDir(proposedDir)
{
    setObjectName(QStringLiteral("CarmaPath"));
    setWindowTitle(QStringLiteral("Where is Carmageddon!?"));
    setFont(regularFont());
    makeFixedDialog(this, kWidthTwips, kHeightTwips);
    buildControls();
    connectControls();
    centreOnScreen(this);
}

void GameLocationDialog::buildControls()
{
    m_prompt = makeLabel(this, "Label4", "Please enter the path where Carmageddon is stored on your computer:",
                         Qt::AlignLeft);
    placeTwips(m_prompt, 120, 15, 5070, 480); // two lines where the font runs wide
    m_pathEdit = named(new QLineEdit(this), "Text1");
    placeTwips(m_pathEdit, 120, 495, 5070, 315);
    m_okButton = makeButton(this, "Command1", "Ok");
    m_okButton->setDefault(true);
    placeTwips(m_okButton, 5355, 120, 1215, 375);
    m_cancelButton = makeButton(this, "Command2", "Cancel");
    placeTwips(m_cancelButton, 5355, 570, 1215, 375);
    m_browseButton = makeButton(this, "Command5", "&Browse...");
    placeTwips(m_browseButton, 3975, 855, 1215, 375);

    m_ruleShadow = makeRuleLine(this, "Line1", QColor(128, 128, 128));
    placeTwips(m_ruleShadow, 0, 1320, kWidthTwips, 15);
    m_ruleLight = makeRuleLine(this, "Line2", QColor(255, 255, 255));
    placeTwips(m_ruleLight, 0, 1335, kWidthTwips, 15);

    m_automaticNote = makeLabel(this, "Label3",
                         "Or, use one of these automatic functions (no computer knowledge needed):", Qt::AlignLeft);
    placeTwips(m_automaticNote, 120, 1410, 6450, 255);
    m_searchButton = makeButton(this, "Command3", "&Search!");
    placeTwips(m_searchButton, 600, 1695, 2175, 390);
    m_searchButton->setEnabled(false); // the search was never written
    m_searchNote = makeLabel(this, "Label1", "(Finds Carmageddon for you.)", Qt::AlignHCenter);
    placeTwips(m_searchNote, 60, 2130, 3255, 735);
    m_useCdButton = makeButton(this, "Command4", "&Use CD");
    placeTwips(m_useCdButton, 3915, 1695, 2175, 390);
    m_useCdNote = makeLabel(this, "Label2",
                         "(Use only if you have a Minimum/Medium install.  This disables Importing.)",
                         Qt::AlignHCenter);
    placeTwips(m_useCdNote, 3375, 2130, 3255, 735);

    m_pathEdit->setFocus();
}

void GameLocationDialog::connectControls()
{
    m_pathEdit->installEventFilter(this);
    connect(m_okButton, &QPushButton::clicked, this, &GameLocationDialog::confirm);
    connect(m_cancelButton, &QPushButton::clicked, this, &GameLocationDialog::reject);
    connect(m_browseButton, &QPushButton::clicked, this, &GameLocationDialog::browse);
    connect(m_searchButton, &QPushButton::clicked, this, &GameLocationDialog::search);
    connect(m_useCdButton, &QPushButton::clicked, this, &GameLocationDialog::useCd);
}

void GameLocationDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    showProposedDir();
}

bool GameLocationDialog::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && m_refreshOnActivate) {
        m_refreshOnActivate = false;
        showProposedDir();
    }
    return QDialog::event(event);
}

// Enter and Escape in the entry box answer the window and never reach the text.
bool GameLocationDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pathEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            confirm();
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void GameLocationDialog::showProposedDir()
{
    m_pathEdit->setText(m_proposedDir);
    m_pathEdit->setSelection(0, static_cast<int>(m_proposedDir.size()));
}

void GameLocationDialog::confirm()
{
    m_answer = m_pathEdit->text();
    accept();
}

// Nothing here can fail in a way worth telling: the chooser starts in the
// current directory when the typed path is not one, and backing out of it
// changes nothing but the proposal.
void GameLocationDialog::browse()
{
    m_refreshOnActivate = true;
    const std::optional<QString> chosen = chooseGameFolder(m_pathEdit->text(), this);
    if (chosen)
        m_chosenFolder = *chosen;
    m_proposedDir = m_chosenFolder;
    // Coming back from the chooser is an activation, whether or not the
    // system has reported it yet.
    m_refreshOnActivate = false;
    showProposedDir();
}

void GameLocationDialog::useCd()
{
    // Pressed by its Alt+U the button never took the focus; the window gives
    // it back to its focus widget after each message, and the entry there
    // would take the next Enter as the folder.
    m_useCdButton->setFocus(Qt::ShortcutFocusReason);
    const QList<CdDrive> drives = cdDrives();
    const CdDrive* chosen = nullptr;
    for (const CdDrive& drive : drives) {
        if (askYesNo(this, QStringLiteral("CD-ROM found at Drive %1, is this correct?").arg(drive.name)) == Answer::Yes) {
            chosen = &drive;
            break;
        }
    }
    if (!chosen) {
        showMessage(this, QStringLiteral("Error Finding CD-ROM drive!"));
        return;
    }
    // Asked again until the disc is in; Cancel goes back to the window.
    while (!holdsGameCd(*chosen)) {
        if (!showMessageOrCancel(this, QStringLiteral("Please Insert the Carmageddon CD!")))
            return;
    }
    m_answer = chosen->root;
    accept();
}

void GameLocationDialog::search()
{
    showMessage(this, QStringLiteral("This option is currently not available."));
}

std::optional<QString> askForGameDir(QString& proposedDir, QWidget* parent)
{
    GameLocationDialog window(proposedDir, parent);
    window.exec();
    if (!window.answer())
        return std::nullopt;
    return absoluteGameDir(*window.answer());
}

} // namespace quill
