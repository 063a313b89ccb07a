#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace quill {

// Costly working states (a deflate stream, a compressor) kept for the next
// caller on any thread. A thread_local state would be destroyed as its
// thread ends, and MinGW-w64 frees a thread_local's storage before running
// its destructor: a short-lived worker then crashes now and then as it ends.
template <typename T>
class Spares {
public:
    class Borrowed {
    public:
        Borrowed(Spares& spares, std::unique_ptr<T> state) : m_spares(spares), m_state(std::move(state)) {}
        ~Borrowed() { m_spares.giveBack(std::move(m_state)); }
        Borrowed(const Borrowed&) = delete;
        Borrowed& operator=(const Borrowed&) = delete;
        T& operator*() const { return *m_state; }
        T* operator->() const { return m_state.get(); }

    private:
        Spares& m_spares;
        std::unique_ptr<T> m_state;
    };

    Borrowed borrow()
    {
        const std::lock_guard lock(m_mutex);
        if (m_kept.empty())
            return Borrowed(*this, std::make_unique<T>());
        std::unique_ptr<T> state = std::move(m_kept.back());
        m_kept.pop_back();
        return Borrowed(*this, std::move(state));
    }

private:
    void giveBack(std::unique_ptr<T> state)
    {
        const std::lock_guard lock(m_mutex);
        m_kept.push_back(std::move(state));
    }

    std::mutex m_mutex;
    std::vector<std::unique_ptr<T>> m_kept;
};

} // namespace quill
