#include "ui/common/FontWarmUp.h"

#if defined(QUILLMARK_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace quill {

FontWarmUp::FontWarmUp()
{
#if defined(QUILLMARK_HAVE_FONTCONFIG)
    // The same configuration Qt's font database asks for first; its own call
    // then finds it loaded.
    m_thread = std::thread([] { (void)FcInit(); });
#endif
}

void FontWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace quill
