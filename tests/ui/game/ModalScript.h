#pragma once

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace quill::test {

using Step = std::function<void(QWidget*)>;

// Answers the modal windows that open while it lives, one step per window in
// the order they come up, and keeps a transcript of them (see describe()). A
// window that opens inside a step (a button of the window opening another)
// takes the next step. A window with no step left is dismissed and noted as
// "unscripted"; one a step leaves open is noted as "stuck" and dismissed; a
// flow that never stops opening windows aborts the test, so a fault cannot
// hang it.
class ModalScript {
public:
    explicit ModalScript(QList<Step> steps);

    QStringList transcript;
    bool allStepsTaken() const { return m_steps.isEmpty(); }

private:
    void poll();

    QList<Step> m_steps;
    QList<QPointer<QWidget>> m_handled;
    QTimer m_timer;
    int m_stuckPolls = 0;
};

// A message box as "<kind>: <text as shown>", kind being message (OK only, no
// icon), stop (OK only, stop icon), question (Yes and No, question icon),
// ok-cancel (OK and Cancel, no icon) or "other"; any other window as
// "window: <object name>".
QString describe(QWidget* window);

// Steps.
Step press(QMessageBox::StandardButton button, std::function<void()> meanwhile = {});
Step click(const char* buttonName);
// Types into a line edit (over its selection) and clicks a button.
Step typeAndClick(const char* editName, const QString& text, const char* buttonName);

void clickButtonIn(QWidget* window, const char* name);

} // namespace quill::test
