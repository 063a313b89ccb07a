#include "ui/common/FontWarmUp.h"

#if defined(QUILLMARK_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

#include <system_error>
#include <utility>

#include <locale.h>

namespace quill {

namespace {

// QApplication sets the process's locale while this runs, and the reader
// takes the decimal point from the locale for every number in the
// configuration; a locale of the thread's own keeps "0.5" reading as 0.5
// there. The reader gives the same values in any locale.
void inLocaleOfItsOwn(const std::function<void()>& work)
{
    const locale_t own = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    if (own == locale_t{})
        return; // Qt reads the configuration itself when it needs it
    const locale_t before = ::uselocale(own);
    work();
    ::uselocale(before);
    ::freelocale(own);
}

std::function<void()> configurationReader()
{
#if defined(QUILLMARK_HAVE_FONTCONFIG)
    // The same configuration Qt's font database asks for first; its own call
    // then finds it loaded.
    return [] { (void)FcInit(); };
#else
    return {};
#endif
}

} // namespace

FontWarmUp::FontWarmUp() : FontWarmUp(configurationReader()) {}

FontWarmUp::FontWarmUp(std::function<void()> work)
{
    if (!work)
        return;
    try {
        m_thread = std::thread([work = std::move(work)] { inLocaleOfItsOwn(work); });
    } catch (const std::system_error&) {
        // No thread to spare: Qt reads the configuration itself when it needs it.
    }
}

void FontWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace quill
