#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QWidget;

namespace quill {

// Work that need not hold up a window's first frame: kept until `watched`
// has been painted once, then run on the window's thread from the event
// loop's next turn (after the paint has reached the screen). Once that has
// happened, later work runs at once. runPending() runs what is kept now, for
// a caller that needs the work done (a wait, the window closing) whether or
// not anything was painted.
class AfterFirstPaint : public QObject {
public:
    explicit AfterFirstPaint(QWidget* watched);

    void later(std::function<void()> work);
    void runPending();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_paintSeen = false; // the paint has happened; what it released runs in the next turn
    bool m_painted = false;   // and that turn has come: new work runs at once
    std::vector<std::function<void()>> m_pending;
};

} // namespace quill
