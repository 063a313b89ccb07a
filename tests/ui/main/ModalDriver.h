#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <functional>

namespace quill::test {

// Modal windows run their own event loop, so a test schedules what to do in
// the next one before opening it. The step runs once the window is the active
// modal widget; it may schedule the step for a window it opens in turn.
void onNextModal(std::function<void(QWidget*)> step);

// Schedules: the next message box is answered with `button`; its text (line
// breaks as shown) and icon are recorded in `seen`.
struct SeenMessage {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool shown = false;
};
void answerNextMessage(QMessageBox::StandardButton button, SeenMessage* seen = nullptr,
                       std::function<void()> then = {});

void clickButton(QWidget* window, const char* name);

} // namespace quill::test
