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
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_painted && event->type() == QEvent::Paint) {
        m_painted = true;
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, &AfterFirstPaint::runPending);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quill
