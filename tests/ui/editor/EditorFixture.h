#pragma once

#include "ui/editor/Editor.h"
#include "ui/editor/EditorWindow.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/PixWriter.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

class QMenu;

namespace quill {
class Canvas;
}

namespace quill::test {

// A colour table whose 256 entries all differ, entry 0 black, entry 255
// white and no other entry either.
QByteArray distinctColourTable();
// Entry k of a table as the screen shows it with `gamma` added.
QRgb tableColour(const QByteArray& table, int k, int gamma = 0);

// What the canvas should show of `image`: each pixel a zoom x zoom block of
// its entry's colour at the gamma.
QImage expectedView(const IndexedImage& image, const QByteArray& table, int zoom = 1, int gamma = 0);

// The context the main window would hand over for `image` coloured by `table`
// (at gamma 0, shown at `gamma`).
EditorContext contextFor(const IndexedImage& image, const QByteArray& table, const QString& pixPath = {},
                         int frameNumber = 0, const QString& frameName = QStringLiteral("FRAME.PIX"), int gamma = 0);

// The save's two questions, as shown.
inline const QString kSure = QStringLiteral(
    "This will save your image and replace the original (A backup of the original will be made).\n\nAre you sure?");
inline const QString kSaved = QStringLiteral("Image Saved...\n\nDo you want to close the Editor?");

// A PIX file in a folder of its own (three frames unless given); the editor works on one.
class PixFile {
public:
    PixFile();
    explicit PixFile(const QList<PixFrame>& frames);

    QString path() const { return m_dir.filePath(QStringLiteral("TEST.PIX")); }
    QString backup() const { return m_dir.filePath(QStringLiteral("TEST.BAK")); }
    QByteArray bytes() const;
    const QByteArray& original() const { return m_original; }
    const IndexedImage& frame(int n) const { return m_frames[n].image; }
    FrameLocation location(int n) const;

    EditorContext context(int n, const QByteArray& table = distinctColourTable(), int frameNumber = -1,
                          int gamma = 0) const;

    // The file as it should be with frame n's pixels replaced.
    QByteArray withPixels(int n, const QByteArray& pixels) const { return replacedPixels(m_original, n, pixels); }
    static QByteArray replacedPixels(QByteArray file, int n, const QByteArray& pixels);

    // What another program does: the file written anew and renamed into place,
    // so it is another file whatever its size and time. False if that failed.
    bool replaceOnDisk(const QList<PixFrame>& frames) const;

private:
    void write();

    QTemporaryDir m_dir;
    QList<PixFrame> m_frames;
    QByteArray m_original;
};

// Answers the program's message boxes and pop-up menus in order as they come
// up, from a timer, so it also works while a modal loop runs.
class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    struct Seen {
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        qint64 shownAt = 0;    // ms since the answerer started
        qint64 answeredAt = 0;
    };

    // An answerer that only answers what it was told to leaves other boxes
    // to another answerer.
    explicit ModalAnswerer(bool answerUnexpected = true);

    ModalAnswerer& box(QMessageBox::StandardButton answer);
    // The pop-up item of that name, or an empty name to dismiss it.
    ModalAnswerer& popup(const QString& itemName);

    const QList<Seen>& seen() const { return m_seen; }
    QStringList texts() const;
    // Boxes that came with no answer left (answered No, else OK, else Cancel).
    const QStringList& unexpected() const { return m_unexpected; }
    bool allUsed() const { return m_replies.isEmpty(); }

private:
    struct Reply {
        bool isBox = true;
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        QString itemName;
    };
    void poll();
    void answerBox(QMessageBox* box);
    void answerPopup(QMenu* menu);

    bool m_answerUnexpected;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QList<Reply> m_replies;
    QList<Seen> m_seen;
    QStringList m_unexpected;
    QPointer<QWidget> m_lastHandled;
};

// An editor window shown on its own (as the modal run shows it, without the
// opening notice), driven through its real child widgets.
class EditorHarness {
public:
    explicit EditorHarness(const EditorContext& context);
    ~EditorHarness();

    EditorWindow& window() { return *m_window; }
    template <typename T>
    T* child(const char* name) const
    {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }
    Canvas* canvas() const;
    QImage canvasPicture() const;

    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void drag(QPoint to);      // a move with the pressed buttons held
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void plainMove(QPoint to); // a move with no button held
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void stroke(const QList<QPoint>& points, Qt::MouseButton button = Qt::LeftButton);

    void clickTool(ToolKind tool);
    // Opens the zoom pop-up from its button and picks x`factor` (0 dismisses it).
    void chooseZoom(int factor);
    // Opens the menu from the menu bar and clicks the item.
    bool chooseMenuItem(const char* menuName, const char* itemName);

private:
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held);

    std::unique_ptr<EditorWindow> m_window;
    Qt::MouseButtons m_held;
};

// The same on any editor window, for a modal run.
bool chooseMenuItem(QWidget* window, const char* menuName, const char* itemName);
void clickCanvas(QWidget* window, QPoint at, Qt::MouseButton button = Qt::LeftButton);

// Runs the modal editor as the main window does, and `act` once it is up
// (after the opening notice has been answered by `answerer`). A run that does
// not end within the time is ended by force and `forced` set.
struct EditorRun {
    bool shown = false;
    bool forced = false;
    bool actRan = false;
};
EditorRun runEditor(const EditorContext& context, const std::function<void(EditorWindow&)>& act, int timeoutMs = 20000);

} // namespace quill::test
