#pragma once

#include <QThreadPool>

#include <functional>

namespace quill {

// Work done off the window's thread, one piece at a time: the next start(),
// wait() and the destructor return only once the piece before has ended. The
// work reaches back to the window through its event queue
// (QMetaObject::invokeMethod with a queued connection), never directly.
class BackgroundTask {
public:
    BackgroundTask();
    ~BackgroundTask() { wait(); }
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    void start(std::function<void()> work);
    void wait();

private:
    // A pool of its own, of one thread: waiting for it never waits for work
    // of others, and never runs a piece not yet begun on the waiting thread.
    QThreadPool m_pool;
};

} // namespace quill
