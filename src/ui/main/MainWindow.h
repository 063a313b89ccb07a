#pragma once

#include "ui/common/AppState.h"
#include "core/pix/PixDocument.h"
#include "ui/common/AfterFirstPaint.h"
#include "ui/main/BackgroundTask.h"
#include "ui/main/DocumentHolder.h"

#include <QLabel>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QMimeData;
class QGroupBox;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace quill {

class DirList;
class DriveList;
class FileList;
class FrameCombo;
class ImageView;
class OtherProgramEdit;
class PictureBox;
class Preview;
class StatusStrip;

enum class StartupOutcome;

// The start-up window: file browser, frame list, palette and gamma controls,
// the zoomable view and the buttons that open every other window.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(AppState& state, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The load: caption, centring, finding the game, palettes, and the file
    // named on the command line. Quit means the user gave up at once.
    StartupOutcome load(const QString& executableDir, const QString& commandLine);

    // The current PIX file: the file list's folder and selected name.
    QString currentPixPath() const;
    int currentFrame() const { return m_currentFrame; }
    // The open file as last read; null until a file opened.
    const PixDocumentPtr& document() const { return m_document.get(); }

    // RenderFrame with an empty name: the frame list restarts with the first frame.
    bool renderNewFile();
    // Shows frame k of the open file.
    bool renderEntry(int k);
    // A typed name: the first frame of that name.
    bool renderFrameNamed(const QString& name);
    // Lists every frame, once per opening; damage found by the index is shown.
    void indexFrames();
    void selectFile(); // the file list's click
    void layoutView();
    void clearMessage();
    // A rendering leaves tmp.bmp to be written on another thread, started
    // once the window has first been painted. This starts what is still
    // waiting for that and returns once the writing is done.
    void waitForRendering();

    // Runs `work` once the window has first been painted (at once after that):
    // for what the first frame on screen does not need.
    void afterFirstPaint(std::function<void()> work) { m_afterPaint.later(std::move(work)); }

    // Opens a PIX file by its full path, as a drop or a file manager gives it.
    bool openPixFile(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The exit: the About window first when "Show About Screen on Exit" is set.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildTopControls();
    void buildContainer();
    void buildImageOps();
    void connectControls();
    void applyResizeRules();
    void enableFileControls();
    void showFileFromStart();
    void choosePalette(PaletteKind kind);
    void gammaChanged(int value);
    void zoomChanged(int value);
    void showImageOps(Qt::MouseButton button, const QPoint& globalPos);
    void showFullScreen();
    void openCommandLineFile(const QString& commandLine);
    void pointAtGame();
    bool showFrame(int k, bool resetList);
    void finishRendering(const IndexedImage& image, const std::shared_ptr<const void>& owner);
    bool reportRenderFailure(const QString& message);
    // The open file: read again only when it changed on disk.
    Status openDocument(const QString& path);
    Status refreshDocument();
    bool documentIsCurrent();
    // The open file changed on disk: the frame on show is read again.
    void showChangedFile();
    void listAllFrames(bool reportDamage);
    void relistFrames();

    // The exchange windows and the editor (MainWindowActions.cpp).
    void connectPanelButtons();
    void editFrame();
    void exportFrame();
    void exportSet();
    void importFrames();
    void restoreBackup();
    void previewFrames();
    // "Edit in Other Program..." and what follows a save there.
    void editInOtherProgram();
    void showTakenBack(int frame);
    void followOtherProgramEdit(int frame);
    void captionOtherProgramItem();
    // The frame items of the pop-up menu (MainWindowFrames.cpp).
    void buildFrameItems();
    void enableFrameItems();
    bool rewriteOpenFile(const std::function<Result<QByteArray>(QByteArrayView file)>& make, int show);
    void addFrameFromPicture();
    void renameShownFrame();
    void removeShownFrame();
    void moveShownFrame(int by);
    void newPixFile();
    // Drag and drop (MainWindowDrops.cpp).
    bool overView(const QPointF& position) const;
    bool takesDrop(const QMimeData* dropped, const QPointF& position) const;
    void importDroppedPicture(const QString& path);
    void dragFrameOut();

    AppState& m_state;
    DocumentHolder m_document;
    QString m_openPath;          // the file the user chose, read again when it changes
    bool m_framesListed = false; // the frame list holds every frame, not only the first
    int m_currentFrame = 0;
    QString m_lastRenderError;
    Preview* m_preview = nullptr;

    QWidget* m_viewBorder = nullptr;
    QLabel* m_dimensions = nullptr;
    QScrollBar* m_zoom = nullptr;
    QLabel* m_zoomAmount = nullptr;
    QScrollBar* m_gamma = nullptr;
    ImageView* m_view = nullptr;
    PictureBox* m_pixImage = nullptr;
    QGroupBox* m_container = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_exportSetButton = nullptr;
    QPushButton* m_restoreButton = nullptr;
    QPushButton* m_importButton = nullptr;
    DriveList* m_driveList = nullptr;
    QRadioButton* m_defaultPalette = nullptr;
    QRadioButton* m_menuPalette = nullptr;
    DirList* m_folderList = nullptr;
    FileList* m_fileList = nullptr;
    FrameCombo* m_frameList = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_fullScreenButton = nullptr;
    QPushButton* m_previewButton = nullptr;
    QPushButton* m_optionsButton = nullptr;
    QPushButton* m_launchButton = nullptr;
    StatusStrip* m_message = nullptr;
    QMenu* m_imageOps = nullptr;
    QAction* m_zoomOutItem = nullptr;
    QAction* m_zoomInItem = nullptr;
    QAction* m_otherProgramItem = nullptr;
    QAction* m_removeFrameItem = nullptr;
    QAction* m_moveUpItem = nullptr;
    QAction* m_moveDownItem = nullptr;
    OtherProgramEdit* m_otherEdit = nullptr;
    AfterFirstPaint m_afterPaint{this};
    // Last, so it is the first member to go: its work ends before the rest.
    BackgroundTask m_tmpBmp;
};

} // namespace quill
