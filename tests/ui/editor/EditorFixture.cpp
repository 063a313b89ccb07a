/*
 * Supplies what the editor tests share: colour tables and expected pictures, PIX files in
 * temporary folders, and drivers for the editor's real widgets. PixFile writes its frames on
 * construction and keeps those bytes, so a test can compare the file on disk with them after a
 * save. EditorHarness shows a window and sends it mouse events, while runEditor goes through the
 * modal openEditor. A menu click or a modal run may not return until a dialog closes, so replies
 * must be queued in a ModalAnswerer, which polls from a timer, before the action that opens the
 * dialog.
 */
#include "EditorFixture.h"

#include "ui/editor/EditorWidgets.h"
#include "core/pix/PixLayout.h"
#include "support/Fixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>

namespace quill::test {

// Each entry is four bytes in the order blue, green, red, zero. Red equals k, which alone keeps
// the entries apart; entry 9, for example, is blue 246, green 45, red 9. Only entry 255 gets blue
// and green forced to 255, and entry 0 keeps the zero fill.
QByteArray distinctColourTable()
{
    QByteArray table(1024, '\0');
    for (int k = 1; k < 256; ++k) {
        table[4 * k] = static_cast<char>(k == 255 ? 255 : 255 - k);
        table[4 * k + 1] = static_cast<char>(k == 255 ? 255 : (k * 5) & 0xFF);
        table[4 * k + 2] = static_cast<char>(k);
    }
    return table;
}

QRgb tableColour(const QByteArray& table, int k, int gamma)
{
    // The cast to unsigned char matters where char is signed: a byte of 200 would otherwise read
    // as -56 before gamma is added. Sums stop at 255, so 240 at gamma 25 gives 255 rather than
    // wrapping round.
    auto at = [&](int i) { return std::min(static_cast<unsigned char>(table[4 * k + i]) + gamma, 255); };
    return qRgb(at(2), at(1), at(0));
}

QImage expectedView(const IndexedImage& image, const QByteArray& table, int zoom, int gamma)
{
    QImage view(image.width * zoom, image.height * zoom, QImage::Format_RGB32);
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            view.setPixel(x, y, tableColour(table, image.at(x / zoom, y / zoom), gamma));
    return view;
}

EditorContext contextFor(const IndexedImage& image, const QByteArray& table, const QString& pixPath, int frameNumber,
                         const QString& frameName, int gamma)
{
    // The palette is built from the table as it stands and gamma travels beside it, so the colours
    // in the context are the ones without gamma.
    return {pixPath, frameNumber, frameName, image, Palette::fromColourTable(table), gamma};
}

PixFile::PixFile() : PixFile({patternFrame("FIRST.PIX", 8, 4, 0), patternFrame("A MUCH LONGER SECOND NAME.PIX", 13, 7, 1),
                               patternFrame("THIRD.PIX", 5, 3, 2)})
{
}

PixFile::PixFile(const QList<PixFrame>& frames) : m_frames(frames)
{
    write();
}

QByteArray PixFile::bytes() const
{
    return readFileOrFail(path());
}

// Looks the frame up in the bytes first written, not in the file on disk, so the answer does not
// follow later changes to the file. A number out of range gives a default-made FrameLocation.
FrameLocation PixFile::location(int n) const
{
    return indexFrames(m_original).frames.value(n);
}

EditorContext PixFile::context(int n, const QByteArray& table, int frameNumber, int gamma) const
{
    // A negative frameNumber stands for n itself. Any other value lets the context claim a frame
    // number that differs from the frame whose pixels and name it carries.
    return contextFor(frame(n), table, path(), frameNumber < 0 ? n : frameNumber, QString::fromLatin1(m_frames[n].name),
                      gamma);
}

// Works on its own copy and finds the frame in the bytes it is given, so it also fits a file whose
// frames have moved. The length overwritten is that of `pixels`, so it must equal the frame's
// pixel count, or neighbouring bytes change too.
QByteArray PixFile::replacedPixels(QByteArray file, int n, const QByteArray& pixels)
{
    file.replace(indexFrames(file).frames.value(n).pixelOffset, pixels.size(), pixels);
    return file;
}

bool PixFile::replaceOnDisk(const QList<PixFrame>& frames) const
{
    const QString fresh = path() + QStringLiteral(".new");
    writeFileOrFail(fresh, encodePix(frames));
    // QFile::rename does not overwrite an existing file, so the old one has to go first. m_frames
    // and m_original keep describing the first version; after this call a test has to take bytes()
    // as its new base.
    return QFile::remove(path()) && QFile::rename(fresh, path());
}

void PixFile::write()
{
    m_original = encodePix(m_frames);
    writeFileOrFail(path(), m_original);
}

// The clock starts before the timer, so it is valid at the first poll. A box's shownAt is the
// moment a poll finds it, and the 1 ms interval keeps that close to when it appeared.
ModalAnswerer::ModalAnswerer(bool answerUnexpected) : m_answerUnexpected(answerUnexpected)
{
    m_clock.start();
    m_timer.setInterval(1);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

ModalAnswerer& ModalAnswerer::box(QMessageBox::StandardButton answer)
{
    m_replies.append({true, answer, {}});
    return *this;
}

ModalAnswerer& ModalAnswerer::popup(const QString& itemName)
{
    m_replies.append({false, QMessageBox::NoButton, itemName});
    return *this;
}

QStringList ModalAnswerer::texts() const
{
    QStringList all;
    for (const Seen& seen : m_seen)
        all.append(seen.text);
    return all;
}

// Looks at the first queued reply only, so replies are used strictly in order. A pop-up is touched
// only when a pop-up reply is next. A box that comes up while a pop-up reply is next counts as
// unexpected and leaves that reply in the queue.
void ModalAnswerer::poll()
{
    const bool popupNext = !m_replies.isEmpty() && !m_replies.first().isBox;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu && popupNext && menu->isVisible()) {
        answerPopup(menu);
        return;
    }
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A box may still be visible at the next tick after its button was clicked, and must not use
    // up a second reply. m_lastHandled is a QPointer, so it becomes null when the box is destroyed
    // and a later box at the same address is still answered.
    if (!box || box == m_lastHandled || !box->isVisible() || box->objectName() != QLatin1String("QuillmarkMessage"))
        return;
    const bool boxNext = !m_replies.isEmpty() && m_replies.first().isBox;
    if (boxNext || m_answerUnexpected)
        answerBox(box);
}

void ModalAnswerer::answerBox(QMessageBox* box)
{
    // Everything is read from the box and recorded before the click, because the click may close
    // the box and let its owner destroy it.
    m_lastHandled = box;
    Seen seen{box->text(), box->icon(), box->standardButtons(), m_clock.elapsed(), 0};
    QAbstractButton* button = nullptr;
    if (!m_replies.isEmpty() && m_replies.first().isBox) {
        button = box->button(m_replies.takeFirst().answer);
        if (!button)
            m_unexpected.append(QStringLiteral("no such button on: ") + seen.text);
    } else {
        m_unexpected.append(seen.text);
    }
    // The first of these buttons that the box has is taken, and only when no queued answer
    // supplied one. A reply naming a button the box lacks is used up, noted as unexpected and then
    // handled here, so that the modal loop can still end.
    for (const auto fallback : {QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
        if (!button)
            button = box->button(fallback);
    seen.answeredAt = m_clock.elapsed();
    m_seen.append(seen);
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
}

void ModalAnswerer::answerPopup(QMenu* menu)
{
    const QString name = m_replies.takeFirst().itemName;
    for (QAction* item : menu->actions()) {
        if (!name.isEmpty() && item->objectName() == name) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            return;
        }
    }
    // An empty name asks for dismissal, so it is not noted. Both cases end with Escape, since an
    // open pop-up would keep its caller waiting.
    if (!name.isEmpty())
        m_unexpected.append(QStringLiteral("no pop-up item ") + name);
    QTest::keyClick(menu, Qt::Key_Escape);
}

EditorHarness::EditorHarness(const EditorContext& context) : m_window(std::make_unique<EditorWindow>(context))
{
    // Exposure and activation are waited for in turn because Qt delivers window shortcuts only to
    // an active window. A failure just warns, and the test goes on.
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("the editor window was not exposed");
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window.get()))
        qWarning("the editor window did not become active");
}

EditorHarness::~EditorHarness() = default;

Canvas* EditorHarness::canvas() const
{
    return child<Canvas>("MainImage");
}

QImage EditorHarness::canvasPicture() const
{
    return canvas()->picture();
}

// Sent by hand rather than through QTest, which moves a press at (0, 0) to
// the widget's centre and cannot send a move with no button held.
void EditorHarness::send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QWidget* target = canvas();
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void EditorHarness::press(QPoint at, Qt::MouseButton button)
{
    // In Qt a press event's held buttons include the button just pressed, while a release event's
    // no longer include the one let go. That is why m_held changes before the event is sent, here
    // and in release().
    m_held |= button;
    send(QEvent::MouseButtonPress, at, button, m_held);
}

void EditorHarness::drag(QPoint to)
{
    send(QEvent::MouseMove, to, Qt::NoButton, m_held);
}

void EditorHarness::release(QPoint at, Qt::MouseButton button)
{
    m_held &= ~Qt::MouseButtons(button);
    send(QEvent::MouseButtonRelease, at, button, m_held);
}

void EditorHarness::plainMove(QPoint to)
{
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::NoButton);
}

void EditorHarness::click(QPoint at, Qt::MouseButton button)
{
    press(at, button);
    release(at, button);
}

// Needs at least one point. A single point amounts to a click; (1, 1), (8, 1) gives a press at the
// first, a move to the second and a release there.
void EditorHarness::stroke(const QList<QPoint>& points, Qt::MouseButton button)
{
    press(points.first(), button);
    for (qsizetype i = 1; i < points.size(); ++i)
        drag(points[i]);
    release(points.last(), button);
}

void EditorHarness::clickTool(ToolKind tool)
{
    const QByteArray name = "Button" + QByteArray::number(16 + static_cast<int>(tool));
    QTest::mouseClick(child<ToolButton>(name.constData()), Qt::LeftButton);
}

void EditorHarness::chooseZoom(int factor)
{
    // Queued before the tool is clicked, as the click opens the pop-up. Passing false leaves
    // message boxes to the test's own answerer. A factor of 3 picks "Multiply3"; zero or less
    // queues an empty name, which dismisses the pop-up.
    ModalAnswerer answer(false);
    answer.popup(factor > 0 ? QStringLiteral("Multiply%1").arg(factor) : QString());
    clickTool(ToolKind::Zoom);
}

bool EditorHarness::chooseMenuItem(const char* menuName, const char* itemName)
{
    return test::chooseMenuItem(m_window.get(), menuName, itemName);
}

// Finds menu and item by object name, not by visible text. True means that the item was found and
// clicked, not that its command did anything. A menu without the item is hidden again, so that it
// does not stay open over later steps.
bool chooseMenuItem(QWidget* window, const char* menuName, const char* itemName)
{
    auto* bar = window->findChild<QMenuBar*>();
    auto* menu = window->findChild<QMenu*>(QString::fromLatin1(menuName));
    if (!bar || !menu)
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000))
        return false;
    for (QAction* item : menu->actions()) {
        if (item->objectName() == QLatin1String(itemName)) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            return true;
        }
    }
    menu->hide();
    return false;
}

void clickCanvas(QWidget* window, QPoint at, Qt::MouseButton button)
{
    QWidget* canvas = window->findChild<QWidget*>(QStringLiteral("MainImage"));
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), QPointF(canvas->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    }
}

EditorRun runEditor(const EditorContext& context, const std::function<void(EditorWindow&)>& act, int timeoutMs)
{
    EditorRun run;
    QTimer poll;
    poll.setInterval(2);
    // While the opening notice is up it is the active modal widget, so the cast fails and polling
    // goes on. actRan is set before `act` is queued, which keeps it to one run. With the editor as
    // context, the queued call is dropped if the editor is destroyed first.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* editor = qobject_cast<EditorWindow*>(QApplication::activeModalWidget());
        if (run.actRan || !editor || !editor->isVisible())
            return;
        run.actRan = true;
        QTimer::singleShot(0, editor, [&act, editor] { act(*editor); });
    });
    poll.start();
    // The first tick comes after timeoutMs, the next ones 200 ms apart. One tick ends one dialog,
    // and the one beneath becomes the active modal widget only after that, so a box over the
    // editor takes two ticks.
    QTimer watchdog;
    watchdog.setInterval(timeoutMs);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        // Ends whatever is still open, boxes first, without asking.
        watchdog.setInterval(200);
        run.forced = true;
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->done(-1);
    });
    watchdog.start();
    // Both timers must be running by now, as this call holds until the editor closes. They are
    // locals, so they stop when the function returns, and the references their lambdas hold stay
    // valid until then.
    run.shown = openEditor(nullptr, context);
    return run;
}

} // namespace quill::test
