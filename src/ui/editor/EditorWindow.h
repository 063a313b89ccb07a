#pragma once

#include "ui/editor/Editor.h"
#include "ui/editor/tools/Tools.h"

#include <QDialog>
#include <QImage>

#include <array>

class QAction;
class QMenu;
class QMenuBar;
class QScrollBar;

namespace quill {

class Canvas;
class PaletteStrip;
class Selector;
class Swatch;
class ToolButton;
class Viewport;
class BorderedBox;

// The pixel editor for one frame. It paints on RGB pictures: the frame comes
// in as colours and only the save turns them back into palette indices.
class EditorWindow : public QDialog, private ToolHost {
    Q_OBJECT
public:
    static constexpr int kDesignedWidth = 442;
    static constexpr int kDesignedHeight = 352;
    static constexpr int kMaxZoom = 5;

    explicit EditorWindow(const EditorContext& context, QWidget* parent = nullptr);
    ~EditorWindow() override;

    // The notice that comes with every opening, then the window, modal.
    int run();

    // The working picture at 1:1, as the save would write it.
    const QImage& swapImage() const { return m_swap; }
    bool imageChanged() const { return m_imageChanged; }
    int zoom() const { return m_zoom; }
    ToolKind currentTool() const { return m_currentTool; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building the window (EditorWindow.cpp).
    void buildControls();
    void buildToolBar();
    void buildPaletteStrip();
    void buildMenus(QMenuBar* bar);
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {},
                     bool enabled = true);
    void loadPictures(const EditorContext& context);

    // Layout, zoom, tool bar and palette strip (EditorLayout.cpp).
    void layoutControls();
    void updateScrollBars();
    void multiply(int factor);
    void resetToolButtons();
    void toolButtonClicked(int index);
    void popUpZoomMenu();
    void paletteStripPressed(int button, QPoint position);

    // The canvas's mouse (EditorLayout.cpp).
    void canvasDown(int button, QPointF position);
    void canvasMove(int buttons, QPointF position);
    void canvasUp(int button, QPointF position);
    void beginToolEvent(int buttons);

    // The Edit and Image menus (EditorCommands.cpp).
    void undo();
    void invertColours();
    void clearImage();
    void restoreToOriginal();
    void flipRotate();

    // Saving and closing (EditorSave.cpp). save() tells whether the user
    // asked to close the editor afterwards.
    enum class SaveOutcome { Declined, Failed, SavedStayOpen, SavedClose };
    SaveOutcome save();
    void saveItemClicked();
    QList<QRgb> paletteColours() const;

    // ToolHost
    QImage& workingPicture() override { return m_swap; }
    int zoomFactor() const override { return m_zoom; }
    QRgb drawingColour(MouseSide side) const override;
    void setDrawingColour(MouseSide side, QRgb colour) override;
    void redrawCanvas() override;
    void showSelector(const QRect& frame) override;
    void hideSelector() override;
    bool selectorShown() const override;

    QString m_pixPath;   // the PIX file, as the main window named it
    int m_frameNumber;   // the frame on show, by number, where the save writes
    QString m_frameName; // the frame list's text, for messages only

    QImage m_original;   // the frame as the editor received it; restore's source
    QImage m_swap;       // the working picture at 1:1
    QImage m_undo;       // the picture from before the last stroke
    QImage m_smallPal;   // one pixel per palette entry, 32 x 8, down each column first
    bool m_hasSnapshot = false;

    int m_zoom = 1;
    ToolKind m_currentTool = ToolKind::Pencil;
    bool m_undoPending = true;
    bool m_imageChanged = false;
    ToolSet m_tools;

    QWidget* m_client = nullptr;
    Viewport* m_picture1 = nullptr;
    Canvas* m_canvas = nullptr;
    Selector* m_selector = nullptr;
    QScrollBar* m_hScroll = nullptr;
    QScrollBar* m_vScroll = nullptr;
    BorderedBox* m_picture3 = nullptr;
    std::array<ToolButton*, kToolCount> m_buttons{};
    PaletteStrip* m_picture2 = nullptr;
    Swatch* m_leftColour = nullptr;
    Swatch* m_rightColour = nullptr;
    QMenu* m_zoomMenu = nullptr;
    std::array<QAction*, kMaxZoom + 1> m_multiply{};
};

} // namespace quill
