#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <thread>

class QObject;

namespace quill {

// A file made and written off the window's thread, so that a large one does
// not hold up what the window shows. One write at a time: the next start(),
// wait() and the destructor return only once the write before is whole on
// disk (it goes to a temporary file that is then renamed over the target).
class BackgroundWrite {
public:
    using Make = std::function<QByteArray()>;
    using Failed = std::function<void(const QString& why)>;

    BackgroundWrite() = default;
    ~BackgroundWrite() { wait(); }
    BackgroundWrite(const BackgroundWrite&) = delete;
    BackgroundWrite& operator=(const BackgroundWrite&) = delete;

    // Writes `path` with what `make` returns, both on the worker. A failure
    // reaches `failed` on `context`'s thread through its event queue; the
    // context must outlive this object (it is usually its owner).
    void start(const QString& path, Make make, QObject* context, Failed failed);
    void wait();

private:
    std::thread m_worker;
};

} // namespace quill
