#pragma once

#include <QFile>
#include <QList>

#include <optional>

namespace quill::test {

// How many KiB of the mapping that holds `address` are in this process's
// memory now, as /proc/self/smaps counts them; nothing where the system
// does not say (Windows), so a test can skip.
inline std::optional<qint64> residentKiBAround(const void* address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto at = reinterpret_cast<quintptr>(address);
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const qsizetype dash = fields.first().indexOf('-');
        if (dash > 0 && !fields.first().endsWith(':')) {
            bool ok = false;
            const quintptr from = fields.first().left(dash).toULongLong(&ok, 16);
            const quintptr to = fields.first().mid(dash + 1).toULongLong(&ok, 16);
            inside = ok && at >= from && at < to;
        } else if (inside && fields.first() == "Rss:" && fields.size() >= 2) {
            return fields[1].toLongLong();
        }
    }
    return std::nullopt;
}

// Starts a new count of the most memory this process holds at once (the
// peak the system reports as VmHWM); false where it cannot be restarted.
inline bool restartPeakCount()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// A figure of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), or nothing.
inline std::optional<qint64> statusKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
    }
    return std::nullopt;
}

} // namespace quill::test
