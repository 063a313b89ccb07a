// Windows has no fontconfig: Qt takes its fonts from the system, with
// nothing to read ahead, so only work handed in explicitly runs early.

#include "ui/common/FontWarmUp.h"

#include <system_error>
#include <utility>

namespace quill {

FontWarmUp::FontWarmUp() : FontWarmUp(std::function<void()>()) {}

FontWarmUp::FontWarmUp(std::function<void()> work)
{
    if (!work)
        return;
    try {
        m_thread = std::thread(std::move(work));
    } catch (const std::system_error&) {
        // No thread to spare: the work is Qt's to do when it needs it.
    }
}

void FontWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace quill
