/*
 * Takes a PIX file's bytes by copy, mapping or borrowed view and indexes the frames once, so later
 * reads go straight to a known offset. Documents from open() and readBytes() hold their bytes
 * themselves, while lockedBytes() and lockedFile() only point at the caller's. Damage met while
 * indexing stays in the index instead of failing the opening.
 */
#include "core/pix/PixDocument.h"

#include "core/pix/SystemFiles.h"

#include <QFileInfo>

namespace quill {

Result<std::shared_ptr<const PixDocument>> PixDocument::open(const QString& path, DocumentBytes hold)
{
    // The identity is taken before the bytes, so a change while they are read
    // shows as a changed file rather than being missed.
    const FileIdentity identity = FileIdentity::of(path);
    std::shared_ptr<PixDocument> document(new PixDocument);
    if (hold == DocumentBytes::Mapped) {
        Result<FileBytes> mapped = FileBytes::open(path);
        if (!mapped)
            return mapped.failure();
        document->m_mapped = std::move(mapped).value();
    } else {
        Result<QByteArray> copied = readWholeFile(path);
        if (!copied)
            return copied.failure();
        document->m_bytes = std::move(copied).value();
    }
    document->m_path = path;
    document->m_identity = identity;
    // Must follow the filling of m_mapped or m_bytes, since bytes() picks its source from them.
    document->m_index = indexFrames(document->bytes());
    return std::shared_ptr<const PixDocument>(std::move(document));
}

PixDocument PixDocument::borrowing(const QString& path, QByteArrayView bytes)
{
    PixDocument document;
    document.m_path = path;
    document.m_identity = FileIdentity::of(path);
    // Set even for an empty view, so bytes() still takes the borrowed branch.
    document.m_borrowed = bytes;
    return document;
}

PixDocument PixDocument::lockedBytes(const QString& path, QByteArrayView bytes)
{
    PixDocument document = borrowing(path, bytes);
    document.m_index = indexFrames(bytes);
    return document;
}

PixDocument PixDocument::lockedFile(const QString& path, const FileBytes& file)
{
    const QByteArrayView bytes = file.view();
    PixDocument document = borrowing(path, bytes);
    // Whole stretches behind the walk: a call per frame would cost more
    // than the pages it saves.
    qint64 handedBack = 0;
    document.m_index.error = walkFrames(bytes, [&](const FrameLocation& frame) {
        document.m_index.frames.append(frame);
        const auto reached = reinterpret_cast<quintptr>(bytes.data() + frame.offset);
        // Rounds down by memory address, not file offset: a frame 100 bytes past a boundary gives
        // its offset less 100. Near the file's start this can be negative, which the test below
        // skips.
        const qint64 stretchStart = frame.offset - qint64(reached % kWriteStretch);
        if (stretchStart > handedBack) {
            file.handBack(bytes.sliced(handedBack, stretchStart - handedBack));
            handedBack = stretchStart;
        }
        return true;
    });
    // The rest after the last boundary passed, or the whole file if none was.
    file.handBack(bytes.sliced(handedBack));
    return document;
}

std::shared_ptr<const PixDocument> PixDocument::readBytes(const QString& path, QByteArray bytes)
{
    std::shared_ptr<PixDocument> document(new PixDocument);
    document->m_path = path;
    document->m_bytes = std::move(bytes);
    // Reads the member, as the parameter has been moved from.
    document->m_index = indexFrames(document->m_bytes);
    return document;
}

Result<IndexedImage> PixDocument::frame(int k) const
{
    if (k < 0 || k >= frameCount()) {
        // Frames found before the damage still read; only one out of range gets this reason.
        if (!m_index.ok())
            return Error::damaged(m_index.error);
        return Error{QStringLiteral("The file has no frame %1.").arg(k)};
    }
    return readFramePixels(bytes(), location(k));
}

QByteArrayView PixDocument::framePixels(int k) const
{
    // Unlike frame(), this does not check k, which must be 0 to frameCount() - 1.
    const FrameLocation& frame = location(k);
    // 50 pixels at offset 100 need 150 bytes, so a 149-byte file gives an empty view.
    if (frame.pixelOffset + frame.pixelCount() > bytes().size())
        return {};
    return bytes().sliced(frame.pixelOffset, frame.pixelCount());
}

} // namespace quill
