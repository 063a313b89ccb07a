/*
 * Answers modal windows from a polling timer, which keeps firing while a test is blocked in
 * exec(). A new active modal widget is written to the transcript and handed the next step, or
 * dismissed when no step is left; one already handled is counted until it passes for stuck. The
 * functions at the end build steps that work a window through simulated keys and clicks. The timer
 * needs a running event loop, so the script is created before the window's exec().
 */
#include "ModalScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

namespace quill::test {

namespace {

constexpr int kPollMs = 10;
// At one poll per 10 ms, 300 polls leave a window open for about 3 seconds before it counts as
// stuck.
constexpr int kStuckPolls = 300;
constexpr int kMostWindows = 60;

void dismiss(QWidget* window)
{
    // A message box without an escape button ignores close(), so dialogs are ended with reject().
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

QString kindOf(const QMessageBox* box)
{
    const QMessageBox::StandardButtons buttons = box->standardButtons();
    const bool ours = box->objectName() == QLatin1String("QuillmarkMessage") && box->windowTitle() == QLatin1String("Quillmark");
    if (!ours)
        return QStringLiteral("other");
    if (buttons == QMessageBox::Ok)
        return box->icon() == QMessageBox::NoIcon ? QStringLiteral("message")
               : box->icon() == QMessageBox::Critical ? QStringLiteral("stop")
                                                       : QStringLiteral("other");
    if (buttons == (QMessageBox::Yes | QMessageBox::No) && box->icon() == QMessageBox::Question)
        return QStringLiteral("question");
    if (buttons == (QMessageBox::Ok | QMessageBox::Cancel) && box->icon() == QMessageBox::NoIcon)
        return QStringLiteral("ok-cancel");
    return QStringLiteral("other");
}

} // namespace

ModalScript::ModalScript(QList<Step> steps) : m_steps(std::move(steps))
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start(kPollMs);
}

void ModalScript::poll()
{
    // Forgetting closed windows lets the same widget count as new when shown again, and makes
    // last() the window below once the top one closes.
    m_handled.removeIf([](const QPointer<QWidget>& window) { return !window || !window->isVisible(); });
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (m_handled.contains(modal)) {
        // Only the top window is polled while the steps below it wait.
        if (modal == m_handled.last() && ++m_stuckPolls >= kStuckPolls) {
            transcript << QStringLiteral("stuck");
            m_stuckPolls = 0;
            dismiss(modal);
        }
        return;
    }
    // Recorded before its step runs, so that polls during the step don't announce the window a
    // second time.
    m_handled.append(modal);
    m_stuckPolls = 0;
    transcript << describe(modal);
    if (transcript.size() > kMostWindows)
        qFatal("Windows keep opening: %s", qPrintable(transcript.join(QLatin1String(" | "))));
    if (m_steps.isEmpty()) {
        transcript << QStringLiteral("unscripted");
        dismiss(modal);
        return;
    }
    // Run from an event of its own: a timer is not fired again while its own
    // handler runs, so a step that opens another window from here would find
    // nobody polling for it.
    QTimer::singleShot(0, &m_timer, [step = m_steps.takeFirst(), window = QPointer<QWidget>(modal)] {
        // The window may be gone when the queued call runs; its step is used up even then.
        if (window)
            step(window);
    });
}

QString describe(QWidget* window)
{
    if (auto* box = qobject_cast<QMessageBox*>(window))
        return kindOf(box) + QStringLiteral(": ") + box->text();
    return QStringLiteral("window: ") + window->objectName();
}

Step press(QMessageBox::StandardButton button, std::function<void()> meanwhile)
{
    return [button, meanwhile](QWidget* window) {
        if (meanwhile)
            meanwhile();
        auto* box = qobject_cast<QMessageBox*>(window);
        // Without such a button nothing is clicked, and the polling later reports the window as
        // stuck.
        if (QAbstractButton* answer = box ? box->button(button) : nullptr)
            QTest::mouseClick(answer, Qt::LeftButton);
    };
}

void clickButtonIn(QWidget* window, const char* name)
{
    auto* button = window->findChild<QAbstractButton*>(QLatin1String(name));
    if (!button) {
        qWarning("no button %s in %s", name, qPrintable(window->objectName()));
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

Step click(const char* buttonName)
{
    // The pointer is captured, not the characters, so the name has to outlive the step, as a
    // string literal does.
    return [buttonName](QWidget* window) { clickButtonIn(window, buttonName); };
}

Step typeAndClick(const char* editName, const QString& text, const char* buttonName)
{
    return [editName, text, buttonName](QWidget* window) {
        if (auto* edit = window->findChild<QLineEdit*>(QLatin1String(editName)))
            QTest::keyClicks(edit, text);
        clickButtonIn(window, buttonName);
    };
}

} // namespace quill::test
