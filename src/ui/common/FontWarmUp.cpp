#include "ui/common/FontWarmUp.h"

#if defined(QUILLMARK_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

#include <QThread>

#include <utility>

#if !defined(Q_OS_WIN)
#include <locale.h>
#endif

namespace quill {

namespace {

// QApplication sets the process's locale while this runs, and the reader
// takes the decimal point from the locale for every number in the
// configuration; a locale of the thread's own keeps "0.5" reading as 0.5
// there. The reader gives the same values in any locale. Windows' Qt leaves
// the process's locale alone.
void inLocaleOfItsOwn(const std::function<void()>& work)
{
#if defined(Q_OS_WIN)
    work();
#else
    const locale_t own = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    if (own == locale_t{})
        return; // Qt reads the configuration itself when it needs it
    const locale_t before = ::uselocale(own);
    work();
    ::uselocale(before);
    ::freelocale(own);
#endif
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
    // Where no thread can start, QThread says so on the error stream and the
    // work never runs: Qt then reads the configuration itself when it needs it.
    m_thread.reset(QThread::create([work = std::move(work)] { inLocaleOfItsOwn(work); }));
    m_thread->start();
}

FontWarmUp::~FontWarmUp()
{
    wait();
}

void FontWarmUp::wait()
{
    if (m_thread)
        m_thread->wait();
}

} // namespace quill
