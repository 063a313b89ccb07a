#pragma once

#include "core/pix/PixDocument.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace quill {

struct AppState;
class DirList;
class DriveList;

enum class ExportSetMode {
    Export,       // writes every frame of the PIX file into the chosen folder
    GameLocation, // picks the game's folder for the game-location window
};

// "Export Frame Set", which is also the folder chooser of the game-location
// window ("Select Your Carmageddon Directory").
class ExportSetDialog : public QDialog {
    Q_OBJECT
public:
    // In export mode `source` is the PIX file; in game-location mode it is the
    // path typed so far, where the folder list starts when it exists.
    ExportSetDialog(AppState& state, ExportSetMode mode, const QString& source, QWidget* parent = nullptr);
    // Export mode for a file the caller has open: its frames as they were read.
    ExportSetDialog(AppState& state, PixDocumentPtr document, QWidget* parent = nullptr);

private:
    void buildControls();
    void applyMode();
    void confirm();
    void exportFrames();

    AppState& m_state;
    ExportSetMode m_mode;
    QString m_source;
    PixDocumentPtr m_document;
    QLabel* m_folderLabel = nullptr;
    QLabel* m_note = nullptr;
    DriveList* m_driveList = nullptr;
    DirList* m_folderList = nullptr;
    QPushButton* m_button = nullptr;
    QCheckBox* m_png = nullptr;
};

} // namespace quill
