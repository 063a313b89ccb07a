#pragma once

#include "core/pix/FileFacts.h"
#include "core/pix/FileIo.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/PixLayout.h"
#include "core/pix/Result.h"

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

namespace quill {

// How a document holds the file's bytes.
enum class DocumentBytes {
    // A copy: for a window, which holds its document for as long as the file
    // is on show. Another program rewriting the file in place (shorter) would
    // turn every later look at a mapping into a crash.
    Copied,
    // Looked at in place, without a copy: for one command that ends soon.
    Mapped,
};

// One open PIX file: the bytes as they were when it was opened, and the index
// of its frames. Windows and the command line read every
// frame through it; none of them keeps a frame list of its own as the model.
// Opening never fails for damage: a damaged file opens with the frames found
// before the damage and the reason, as the frame list shows them.
class PixDocument {
public:
    static Result<std::shared_ptr<const PixDocument>> open(const QString& path, DocumentBytes hold = DocumentBytes::Copied);
    // The bytes a rewrite read under the file's lock, looked at in place: the
    // document is good only as long as they are, and no one else can change
    // them meanwhile.
    static PixDocument lockedBytes(const QString& path, QByteArrayView bytes);
    // The same for the whole file as the rewrite read it: a mapping's pages
    // are handed back as the index walks past them, so a large file is never
    // all in memory at one time (they come back from the file when read).
    static PixDocument lockedFile(const QString& path, const FileBytes& file);
    // Bytes the caller read itself, as far as it needs them (a thumbnailer,
    // through a descriptor it opened with its own checks), held by the
    // document. The name is not looked at again: there is no identity to
    // compare, so changedOnDisk() says nothing of use and is not asked.
    static std::shared_ptr<const PixDocument> readBytes(const QString& path, QByteArray bytes);

    const QString& path() const { return m_path; }
    const FileIdentity& identity() const { return m_identity; }
    // Whether the file on disk is no longer the one this document holds.
    bool changedOnDisk() const { return FileIdentity::of(m_path) != m_identity; }

    QByteArrayView bytes() const
    {
        if (m_borrowed)
            return *m_borrowed;
        return m_mapped ? m_mapped->view() : QByteArrayView(m_bytes);
    }
    // Whether bytes() is a shared mapping of the file.
    bool mapped() const { return m_mapped && m_mapped->mapped(); }
    const FrameIndex& index() const { return m_index; }
    // Every frame of the file was found; otherwise index().error says why not.
    bool complete() const { return m_index.ok(); }
    int frameCount() const { return int(m_index.frames.size()); }
    const FrameLocation& location(int k) const { return m_index.frames[k]; }
    QString frameName(int k) const { return QString::fromLatin1(m_index.frames[k].name); }

    // Frame k's indices; rows past the end of a truncated file are 0. Fails for
    // a frame the index did not reach, with the index's reason when it stopped
    // at damage.
    Result<IndexedImage> frame(int k) const;
    // Frame k's pixel bytes where the file holds all of them, without a copy;
    // empty for a frame cut short by the end of the file.
    QByteArrayView framePixels(int k) const;

private:
    PixDocument() = default;
    static PixDocument borrowing(const QString& path, QByteArrayView bytes);

    QString m_path;
    FileIdentity m_identity;
    QByteArray m_bytes;
    std::optional<FileBytes> m_mapped;
    std::optional<QByteArrayView> m_borrowed;
    FrameIndex m_index;
};

using PixDocumentPtr = std::shared_ptr<const PixDocument>;

} // namespace quill
