#include "ui/main/BackgroundTask.h"

#include <system_error>

namespace quill {

void BackgroundTask::start(std::function<void()> work)
{
    wait();
    try {
        m_worker = std::thread(work);
    } catch (const std::system_error&) {
        // No thread to be had: the work is done here, as it always could be.
        work();
    }
}

void BackgroundTask::wait()
{
    if (m_worker.joinable())
        m_worker.join();
}

} // namespace quill
