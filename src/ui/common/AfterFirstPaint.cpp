#include "ui/common/AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace quill {

AfterFirstPaint::AfterFirstPaint(QWidget* watched)
{
    watched->installEventFilter(this);
}

void AfterFirstPaint::later(std::function<void()> work)
{
    if (m_painted)
        work();
    else
        m_pending.push_back(std::move(work));
}

void AfterFirstPaint::runPending()
{
    // Work may add work; what it adds runs in its turn.
    while (!m_pending.empty()) {
        std::vector<std::function<void()>> batch;
        batch.swap(m_pending);
        for (const std::function<void()>& work : batch)
            work();
    }
    // Only now does new work run at once: work handed in between the paint
    // and this turn (a frame chosen meanwhile) must come after what was kept,
    // or an older tmp.bmp would be written over the newer one.
    if (m_paintSeen)
        m_painted = true;
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_paintSeen && event->type() == QEvent::Paint) {
        m_paintSeen = true;
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, &AfterFirstPaint::runPending);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quill
