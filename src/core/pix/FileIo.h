#pragma once

#include "core/pix/FileTrust.h"
#include "core/pix/Result.h"
#include "core/pix/SystemFiles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>

namespace quill {

// The largest file read whole: far above any PIX file of the game, it keeps a
// wrong choice (a disc image, say) from exhausting memory.
inline constexpr qint64 kMaxWholeFileBytes = qint64(1) << 30;

// Reads a whole regular file into memory. Anything else (a device, a pipe, a
// folder) is refused without waiting on it, and so is a file that holds more
// than `maxBytes` when opened or grows past them while it is read.
Result<QByteArray> readWholeFile(const QString& path, qint64 maxBytes = kMaxWholeFileBytes);

// The first `maxBytes` of a regular file (all of a shorter one), refused
// like readWholeFile when it is not a regular file.
Result<QByteArray> readFileStart(const QString& path, qint64 maxBytes, Links links = Links::Followed);

// How a file above the most that is read is refused.
Error fileTooLarge(const QString& path, qint64 size, qint64 maxBytes);

// The bytes of a regular file for reading only: mapped where the system
// allows, so a large file is not copied, else read whole. The file may be
// renamed over or deleted while it is held (the mapping keeps the old bytes),
// but not cut short in place: the bytes past its new end are gone.
class FileBytes {
public:
    // A file above `maxBytes` is refused before it is mapped or read, as readWholeFile refuses it.
    static Result<FileBytes> open(const QString& path, qint64 maxBytes = kMaxWholeFileBytes, Links links = Links::Followed);
    // A mapping of the file opened as `handle`, of `size` bytes, which it
    // then keeps; nothing where the system does not map (the handle stays
    // the caller's).
    static std::optional<FileBytes> mapOpened(FileHandle& handle, qint64 size);
    // Whether this system maps files at all (else every FileBytes is a copy).
    static bool systemMaps();

    QByteArrayView view() const { return m_mapped ? QByteArrayView(m_mapped, m_size) : QByteArrayView(m_read); }
    // A QByteArray over the same bytes, valid while this object lives.
    QByteArray bytes() const { return m_mapped ? QByteArray::fromRawData(m_mapped, m_size) : m_read; }
    // Whether view() is a shared mapping of the file (else a copy read whole).
    bool mapped() const { return m_mapped != nullptr; }
    // Hands back the mapping's pages under `part`, which come back from the
    // file when next read: a large file looked at once from end to end is
    // then never all in memory at one time. Bytes outside the mapping, and
    // a copy read whole, are left as they are.
    void handBack(QByteArrayView part) const;
    // Whether the mapped file has since been cut short by another program,
    // as the opened file itself says: the mapping's last pages are gone.
    bool cutShortSince() const;
    // The file that was opened, as it was then: what a copy of it is given.
    const FileFacts& facts() const { return m_facts; }

private:
    // Maps the whole opened file where the system allows it, keeping `handle`;
    // otherwise leaves both as they were and the file is read whole.
    bool mapWhole(FileHandle& handle, qint64 size);

    FileHandle m_handle; // outlives m_file, which maps through it
    std::unique_ptr<QFile> m_file;
    const char* m_mapped = nullptr;
    qsizetype m_size = 0;
    QByteArray m_read;
    FileFacts m_facts;
};

enum class Durability {
    Synced,   // the user's only copy: flushed to disk before it replaces the old file
    Unsynced, // output that can be made again (exports): no wait for the disk
};

// Writes `bytes` to `path` through a temporary file in the same folder that is
// then renamed over the target, so a failure never leaves half a file under
// the target's name and an existing file is replaced in one step, keeping its
// permissions. A link is followed and stays (unless it is another user's in a
// shared folder, see checkLinkMayBeFollowed); a target that is a device or a
// pipe is written into as it is, never replaced.
Status writeFileAtomically(const QString& path, QByteArrayView bytes, Durability durability = Durability::Synced);

// Writes a file that is not there yet, whole and synced, and never in the
// place of one: a file that appears under the name meanwhile (another
// program's, or a second run's) is kept and the write fails, so a check for
// the name done earlier cannot be raced into replacing a user's file.
Status writeNewFileAtomically(const QString& path, QByteArrayView bytes);

// A new file's content handed over as it is made, a few pieces at a time,
// to `write`, which puts them after the last, in order, in as few writes as
// it can; a failure of either stops both. Pieces need only stay valid until
// `write` has returned.
using ByteSink = std::function<Status(const FilePieces& pieces)>;
using ContentStream = std::function<Status(const ByteSink& write)>;

// writeNewFileAtomically for content made while it is written: only the
// piece at hand is held in memory. A failure of `content` leaves no file.
Status writeNewFileStreamed(const QString& path, const ContentStream& content);

} // namespace quill
