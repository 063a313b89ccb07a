// What the lock does alike on every system; taking and letting go of it
// are in FileLock.cpp and FileLockWindows.cpp.

#include "core/exchange/FileLock.h"
#include "core/exchange/FileLockShared.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QSysInfo>
#include <QThread>

#include <algorithm>

#include <cerrno>

namespace quill {

namespace {

// Takes a lock file by repeated single tries and words the refusals. The loop in acquire acts on
// each answer of tryLockOnce: a held lock gets the holder's lines and becomes a FileLock, a busy
// one is tried again until the wait runs out, and a failed or still planted one ends in an error.
// lockInUse reads back what holderLines makes, so both must keep the same order of lines.
constexpr qint64 kMaxHolderBytes = 4096;
// Short steps, so that of several waiting writers none sleeps through the
// moment the file is free.
constexpr std::chrono::milliseconds kRetryPause{20};

} // namespace

Result<FileLock> FileLock::acquire(const QString& lockPath, const QString& file, std::chrono::milliseconds wait)
{
    const QDeadlineTimer deadline(wait);
    for (;;) {
        FileHandle handle;
        LockError error = 0;
        const LockAttempt attempt = tryLockOnce(lockPath, handle, error);
        if (attempt == LockAttempt::Planted) {
            const std::optional<FileFacts> facts = handle.fd() >= 0 ? factsOf(handle) : factsAt(lockPath);
            if (facts)
                return notALockFile(file, lockPath, *facts);
            continue; // gone since the look
        }
        if (attempt == LockAttempt::Failed)
            return lockNotMade(file, lockPath, error);
        if (attempt == LockAttempt::Held) {
            // Written only once the lock is held, so a waiting program never writes over the
            // holder's lines.
            writeHolder(handle, lockPath);
            return FileLock(lockPath, std::move(handle));
        }
        if (attempt == LockAttempt::Retry)
            continue;
        // Only a busy try gets here, so even a wait of zero makes one try, and Retry goes round
        // without a pause.
        if (deadline.hasExpired())
            return lockWaitEnded(handle, lockPath, file, error);
        // With 7 ms left the pause is 7 ms, not 20, and one more try follows before giving up.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(kRetryPause.count(), deadline.remainingTime())));
    }
}

Error lockInUse(const FileHandle& held, const QString& lockPath, const QString& file)
{
    const Result<QByteArray> holder =
        held.fd() < 0 ? Result<QByteArray>(Error{QString()}) : readAt(held, lockPath, 0, kMaxHolderBytes);
    const QList<QByteArray> lines = holder ? holder->split('\n') : QList<QByteArray>();
    // 812, quill and box, each ended by a newline, split into four pieces, the last one empty. An
    // empty file gives a single empty piece, and the message then names no program.
    if (lines.size() >= 2 && !lines[0].isEmpty())
        return Error::system(QStringLiteral("%1 is in use: another program (%2, process %3) is changing it. Try again when it has finished.")
                                 .arg(file, QString::fromUtf8(lines[1]), QString::fromLatin1(lines[0])),
                             EWOULDBLOCK);
    return Error::system(QStringLiteral("%1 is in use: another program is changing it. Try again when it has finished.").arg(file), EWOULDBLOCK);
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        // Must come first: release needs the old m_path and m_handle, which the next two lines
        // replace.
        release();
        m_path = std::move(other.m_path);
        m_handle = std::move(other.m_handle);
    }
    return *this;
}

FileLock::~FileLock()
{
    release();
}

QByteArray holderLines()
{
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("unnamed");
    // The last newline matters too: over a longer text from an earlier holder, what is left of it
    // starts after these three lines.
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' + program.toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n';
}

bool isPlanted(const FileFacts& facts)
{
    return !facts.isFile() || facts.names != 1;
}

std::optional<FileFacts> plantedAt(const QString& lockPath)
{
    const std::optional<FileFacts> facts = factsAt(lockPath);
    if (facts && isPlanted(*facts))
        return facts;
    return std::nullopt;
}

Error notALockFile(const QString& file, const QString& lockPath, const FileFacts& facts)
{
    return Error{QStringLiteral("Cannot change %1: its lock file %2 is %3, which this program did not make, so it is not used. "
                                "Look at it, then delete it or move it away and try again.")
                     .arg(file, lockPath, wordsForFacts(facts))};
}

Error cannotMake(const QString& file, const QString& lockPath, const QString& why, bool mayBeAnothers)
{
    // Deleting is advised only when something is under the name now; otherwise there is nothing to
    // delete.
    if (mayBeAnothers && factsAt(lockPath))
        return Error{QStringLiteral("Cannot change %1: its lock file %2 cannot be opened: %3. If no other program is changing "
                                    "the file, delete the lock file (or ask its owner to) and try again.")
                         .arg(file, lockPath, why)};
    return Error{QStringLiteral("Cannot change %1: its lock file %2 cannot be made: %3").arg(file, lockPath, why)};
}

} // namespace quill
