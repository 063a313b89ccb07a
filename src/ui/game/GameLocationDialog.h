#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace quill {

struct AppState;

// What the window leaves in CarmaDir when the user backs out. A directory
// typed as this very text cannot be told apart from cancelling.
inline constexpr const char* kCarmaPathCancelled = "Cancel";

// Opens the game-location window for a fresh answer (CarmaDir emptied
// first); false when the user cancelled. A relative answer is made absolute
// against the current directory (absoluteGameDir).
bool askForGameDir(AppState& state, QWidget* parent);

// The game-location window "Where is Carmageddon!?". Its result goes to
// state.carmaDir(), which the caller empties before opening it: the entry
// box's text exactly as typed on Ok (or Enter), "Cancel" on Cancel (or
// Escape, or closing the window). Nothing is tested here; the caller tests.
class GameLocationDialog : public QDialog {
    Q_OBJECT

public:
    explicit GameLocationDialog(AppState& state, QWidget* parent = nullptr);

    void reject() override;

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

    AppState& m_state;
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
