#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace quill {

// Opens the game-location window for a fresh answer: the folder the user
// gave, made absolute against the current directory (absoluteGameDir), or
// nothing when the user backed out. `proposedDir` is what the window shows
// each time it becomes active, and what Browse leaves behind.
std::optional<QString> askForGameDir(QString& proposedDir, QWidget* parent);

// The game-location window "Where is Carmageddon!?". Its answer is the
// entry box's text exactly as typed on Ok (or Enter), or a CD drive's root
// from Use CD; Cancel, Escape and closing the window leave no answer. Nothing
// is tested here; the caller tests.
class GameLocationDialog : public QDialog {
    Q_OBJECT

public:
    explicit GameLocationDialog(QString& proposedDir, QWidget* parent = nullptr);

    const std::optional<QString>& answer() const { return m_answer; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectControls();
    void showProposedDir();
    void confirm();
    void browse();
    void useCd();
    void search();

    QString& m_proposedDir;
    std::optional<QString> m_answer;
    // The folder confirmed last in the chooser during this opening; a
    // chooser left by Cancel proposes it again, or nothing.
    QString m_chosenFolder;
    // Set before this window opens another window of ours, so that coming
    // back to it shows ProposedDir again, as a fresh activation does. Coming
    // back from another program leaves the typed text alone.
    bool m_refreshOnActivate = false;

    QLabel* m_prompt = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_browseButton = nullptr;
    QFrame* m_ruleShadow = nullptr;
    QFrame* m_ruleLight = nullptr;
    QLabel* m_automaticNote = nullptr;
    QPushButton* m_searchButton = nullptr;
    QLabel* m_searchNote = nullptr;
    QPushButton* m_useCdButton = nullptr;
    QLabel* m_useCdNote = nullptr;
};

} // namespace quill
