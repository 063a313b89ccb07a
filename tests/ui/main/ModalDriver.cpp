/*
 * Lets a test act inside modal windows, whose opening call does not return until they close. A
 * step is scheduled beforehand; a timer then looks for a new active modal window and hands it
 * over.
 */
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace quill::test {

namespace {

constexpr int kPollMs = 10;
constexpr int kGiveUpMs = 10000;

// Waits for a visible modal window other than the one active at scheduling time. The guarded
// pointer turns null if that window is destroyed. Each try adds 10 to the count, so it gives up
// after 1000 tries.
void poll(QPointer<QWidget> before, std::function<void(QWidget*)> step, int waited)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != before && modal->isVisible()) {
        step(modal);
        return;
    }
    if (waited >= kGiveUpMs) {
        qWarning("no modal window opened within %d ms", kGiveUpMs);
        return;
    }
    QTimer::singleShot(kPollMs, [before, step, waited] { poll(before, step, waited + kPollMs); });
}

} // namespace

// The zero timer fires in the next event loop to run, normally that of the window about to open.
void onNextModal(std::function<void(QWidget*)> step)
{
    QPointer<QWidget> before = QApplication::activeModalWidget();
    QTimer::singleShot(0, [before, step] { poll(before, step, 0); });
}

void answerNextMessage(QMessageBox::StandardButton button, SeenMessage* seen, std::function<void()> then)
{
    onNextModal([button, seen, then](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (!box) {
            qWarning("expected a message box, got %s", window->metaObject()->className());
            return;
        }
        if (seen) {
            seen->text = box->text();
            seen->icon = box->icon();
            seen->shown = true;
        }
        // Runs while the box is still open, so a step scheduled here regards the box as the old
        // window and waits for the next.
        if (then)
            then();
        QAbstractButton* answer = box->button(button);
        // Without that button the box is rejected, or the test would hang in it.
        if (answer)
            QTest::mouseClick(answer, Qt::LeftButton);
        else
            box->reject();
    });
}

void clickButton(QWidget* window, const char* name)
{
    auto* button = window->findChild<QAbstractButton*>(QLatin1String(name));
    if (!button) {
        qWarning("no button %s in %s", name, qPrintable(window->objectName()));
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace quill::test
