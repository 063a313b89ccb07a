#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace quill {

struct AppState;

// The Options window: the four settings and the picture editor, the change of game directory and
// the help windows. Loaded once and hidden by Ok and Cancel, so it keeps its
// place between openings; its controls show the settings in memory each time
// it becomes active again, so changes not confirmed with Ok are dropped.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(AppState& state, QWidget* parent = nullptr);

signals:
    // "Change &Dir" found the game in a new directory.
    void gameDirChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGroupBox* buildGeneralOptions();
    QGroupBox* buildLaunchOptions();
    QGroupBox* buildOtherOptions();
    void connectControls();
    void showSettings();
    void confirm();
    void browseForEditor();
    // Opens one of the windows reached from here; coming back is an
    // activation of this one.
    void openFromHere(const std::function<void()>& open);

    AppState& m_state;
    QCheckBox* m_showAbout = nullptr;
    QCheckBox* m_launchSvga = nullptr;
    QCheckBox* m_useDosExe = nullptr;
    QLineEdit* m_param = nullptr;
    QLineEdit* m_pictureEditor = nullptr;
    QPushButton* m_browseEditor = nullptr;
    QPushButton* m_changeDir = nullptr;
    QPushButton* m_readme = nullptr;
    QPushButton* m_about = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace quill
