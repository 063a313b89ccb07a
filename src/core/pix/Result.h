#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace quill {

// What kind of failure an Error is, for the callers that act on it rather
// than show it: a cancel is shown as nothing, a refusal or damage is the
// user's to mend, a system failure keeps the call's errno.
enum class ErrorKind {
    Failed,    // not told apart: shown as it stands
    Cancelled, // the user chose not to go on; there is nothing to tell
    Refused,   // the input, or the state of a file, is not one the operation takes; nothing was changed
    Damaged,   // a file does not hold what its format promises
    Missing,   // what the operation works on is not there (a restore without a backup)
    System,    // the system refused a call; systemCode is its errno
};

// A failure described for the user. Readers and writers return it instead of
// throwing or setting a global, so every caller decides how to show it.
struct Error {
    QString message;
    ErrorKind kind = ErrorKind::Failed;
    int systemCode = 0;

    static Error cancelled() { return {QString(), ErrorKind::Cancelled}; }
    static Error refused(QString message) { return {std::move(message), ErrorKind::Refused}; }
    static Error damaged(QString message) { return {std::move(message), ErrorKind::Damaged}; }
    static Error missing(QString message) { return {std::move(message), ErrorKind::Missing}; }
    static Error system(QString message, int code) { return {std::move(message), ErrorKind::System, code}; }

    bool isCancelled() const { return kind == ErrorKind::Cancelled; }
    // The same failure told in other words (with the file's name, say): its
    // kind and errno stay.
    Error reworded(QString newMessage) const
    {
        Error copy = *this;
        copy.message = std::move(newMessage);
        return copy;
    }
};

// Either a value or the Error that kept it from being made. A failure passes
// up whole, kind and all: `if (!bytes) return bytes.failure();`.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const T* operator->() const { return &*m_value; }
    T* operator->() { return &*m_value; }

    const Error& failure() const { return m_error; }
    const QString& error() const { return m_error.message; }

private:
    std::optional<T> m_value;
    Error m_error;
};

// For operations that produce nothing but may fail.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : m_error(std::move(error)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error& failure() const { return m_error; }
    const QString& error() const { return m_error.message; }

private:
    Error m_error;
    bool m_failed = false;
};

} // namespace quill
