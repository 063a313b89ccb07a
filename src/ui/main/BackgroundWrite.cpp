#include "ui/main/BackgroundWrite.h"

#include "core/pix/FileIo.h"

#include <QObject>

#include <system_error>

namespace quill {

void BackgroundWrite::start(const QString& path, Make make, QObject* context, Failed failed)
{
    wait();
    auto job = [path, make = std::move(make), context, failed = std::move(failed)] {
        const Status written = writeFileAtomically(path, make(), Durability::Unsynced);
        if (!written)
            QMetaObject::invokeMethod(context, [failed, why = written.error()] { failed(why); }, Qt::QueuedConnection);
    };
    try {
        m_worker = std::thread(job);
    } catch (const std::system_error&) {
        // No thread to be had: the write is made here, as it always could be.
        job();
    }
}

void BackgroundWrite::wait()
{
    if (m_worker.joinable())
        m_worker.join();
}

} // namespace quill
