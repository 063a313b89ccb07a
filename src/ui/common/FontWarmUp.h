#pragma once

#include <functional>
#include <memory>

class QThread;

namespace quill {

// Reads the system's font configuration on a thread of its own while Qt
// starts. The first text a window measures would otherwise wait for it: on
// Linux that is some 4 ms of parsing the configuration before the first
// control can be sized. Made before the application object and waited for
// before the first widget; where the system has no such configuration to
// read (Windows, or a build with no reader for it), it does nothing.
class FontWarmUp {
public:
    FontWarmUp();
    // Does `work` in place of the reading (nothing for none), for the tests.
    explicit FontWarmUp(std::function<void()> work);
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Qt must not read the configuration while this does: the reader lets
    // two first readers both do the whole work, and keeps only one of them.
    void wait();

private:
    std::unique_ptr<QThread> m_thread;
};

} // namespace quill
