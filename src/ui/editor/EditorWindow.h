#pragma once

#include "core/exchange/PixRewrite.h"
#include "core/pix/IndexOps.h"
#include "ui/editor/Editor.h"
#include "ui/editor/ImageOps.h"
#include "ui/editor/tools/Tools.h"

#include <QDialog>
#include <QImage>
#include <QList>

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

// The pixel editor for one frame. It keeps one palette index per pixel: every
// tool and command writes indices, the screen shows them at the user's gamma,
// and the save writes them as they are.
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

    // The working indices at 1:1, as the save writes them.
    const IndexedImage& swapImage() const { return m_swap; }
    // The drawing colours, as palette entries.
    quint8 leftIndex() const { return m_leftIndex; }
    quint8 rightIndex() const { return m_rightIndex; }
    // The colours the screen shows the entries in.
    const QList<QRgb>& viewColours() const { return m_viewColours; }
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
    void setSwatches();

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
    Status writeAskingOverChanges();
    Result<SeenFrameWrite> writeFrame(bool overwrite);
    void saveItemClicked();

    // ToolHost
    IndexedImage& workingPicture() override { return m_swap; }
    int zoomFactor() const override { return m_zoom; }
    quint8 drawingIndex(MouseSide side) const override;
    void setDrawingIndex(MouseSide side, quint8 index) override;
    const PaletteEntries& fillBoundary() const override { return m_fillBoundary; }
    void redrawCanvas() override;
    void showSelector(const QRect& frame) override;
    void hideSelector() override;
    bool selectorShown() const override;

    QString m_pixPath;   // the PIX file, as the main window named it
    int m_frameNumber;   // the frame on show, by number, where the save writes
    QString m_frameName; // the frame's name in the file, which the save checks
    QByteArray m_seenChecksum; // pixelChecksum of the frame as the file last held it: read at opening, then written by a save

    Palette m_palette;            // at gamma 0: what the game shows, and what invert matches against
    QList<QRgb> m_viewColours;    // the palette at the user's gamma: what the screen shows
    PaletteEntries m_fillBoundary; // the black entries

    IndexedImage m_original; // the frame as the editor received it; restore's source
    IndexedImage m_swap;     // the working indices at 1:1
    IndexedImage m_undo;     // the indices from before the last stroke
    IndexedImage m_smallPal; // one pixel per palette entry, 32 x 8, down each column first
    bool m_hasSnapshot = false;
    quint8 m_leftIndex = 0;
    quint8 m_rightIndex = 0;

    int m_zoom = 1;
    ToolKind m_currentTool = ToolKind::Pencil;
    bool m_undoPending = true;
    bool m_imageChanged = false;
    ToolSet m_tools;

    QWidget* m_client = nullptr;
    Viewport* m_viewport = nullptr;
    Canvas* m_canvas = nullptr;
    Selector* m_selector = nullptr;
    QScrollBar* m_hScroll = nullptr;
    QScrollBar* m_vScroll = nullptr;
    BorderedBox* m_toolBox = nullptr;
    std::array<ToolButton*, kToolCount> m_buttons{};
    PaletteStrip* m_paletteStrip = nullptr;
    Swatch* m_leftColour = nullptr;
    Swatch* m_rightColour = nullptr;
    QMenu* m_zoomMenu = nullptr;
    std::array<QAction*, kMaxZoom + 1> m_multiply{};
};

} // namespace quill
