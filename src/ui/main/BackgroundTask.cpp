/*
 * Hands each callable to a one-thread pool.
 */
#include "ui/main/BackgroundTask.h"

namespace quill {

BackgroundTask::BackgroundTask()
{
    m_pool.setMaxThreadCount(1);
}

void BackgroundTask::start(std::function<void()> work)
{
    // Blocks the caller, so work must not call start() itself.
    wait();
    m_pool.start(std::move(work));
}

void BackgroundTask::wait()
{
    m_pool.waitForDone();
}

} // namespace quill
