#include "core/exchange/RewriteSteps.h"

#include "core/exchange/BackupCheck.h"
#include "core/exchange/RewriteTarget.h"
#include "core/pix/FileFacts.h"
#include "core/pix/FileIo.h"
#include "core/pix/FileTrust.h"
#include "core/pix/PixSignature.h"

#include <algorithm>
#include <optional>

namespace quill {

namespace {

// The new content: the file's own bytes between the patches, the patches in
// their place. Refuses patches that overlap or reach past the end.
Result<FilePieces> piecesOf(QByteArrayView file, QList<Patch> patches)
{
    std::sort(patches.begin(), patches.end(), [](const Patch& a, const Patch& b) { return a.offset < b.offset; });
    FilePieces pieces;
    qint64 done = 0;
    for (const Patch& patch : patches) {
        if (patch.offset < done || patch.offset + patch.replacedLength() > file.size())
            return Error{QStringLiteral("The new bytes at offset %1 do not fit the file.").arg(patch.offset)};
        pieces.append(file.sliced(done, patch.offset - done));
        pieces.append(patch.bytes);
        done = patch.offset + patch.replacedLength();
    }
    pieces.append(file.sliced(done));
    return pieces;
}

bool isOldWorkingCopy(const QString& path)
{
    const std::optional<FileFacts> facts = factsAt(path);
    if (!facts || !facts->isFile())
        return false;
    const Result<QByteArray> start = readFileStart(path, sizeof kPixFileHeader, Links::Refused);
    return start && startsWithPixHeader(start.value());
}

// What changes in the file as read under its lock.
using LockedChange = std::function<Result<QList<Patch>>(const FileBytes& file)>;

// What a write from a mapping of the file hands back as it goes, so the
// file's unchanged stretches are never all in memory at once; nothing for a
// file read whole.
WrittenPiece handingBack(const FileBytes& file)
{
    if (!file.mapped())
        return {};
    return [&file](QByteArrayView piece) { file.handBack(piece); };
}

// One rewrite. Every failure after the backup goes through fail(), which
// takes the backup away again when this rewrite made it.
class Rewrite {
public:
    Rewrite(FileOps& ops, const RewriteTarget& target) : m_ops(ops), m_pix(target.pix), m_names(target.names) {}

    Status run(const LockedChange& change);
    Status runStreamed(const ContentStream& content);

private:
    Status runWith(const std::function<Result<TempFile>(const FileBytes&)>& staging);
    Result<TempFile> stage(const FileBytes& original, const LockedChange& change);
    Status makeBackup(const FileBytes& original);
    Error fail(const QString& message);

    FileOps& m_ops;
    const QString& m_pix;
    const RewriteNames& m_names;
    bool m_madeBackup = false;
};

Status Rewrite::run(const LockedChange& change)
{
    return runWith([&](const FileBytes& original) { return stage(original, change); });
}

// The backup comes first: the content is made while it is written, and a
// failure on the way takes the backup away again, as any other does.
Status Rewrite::runStreamed(const ContentStream& content)
{
    return runWith([&](const FileBytes& original) -> Result<TempFile> {
        if (Status backedUp = makeBackup(original); !backedUp)
            return backedUp.failure();
        // What the content refuses (a picture that cannot be read, say) is
        // said as it is; only a failure to write is a failure of this file.
        std::optional<Error> refused;
        const ContentStream watched = [&](const ByteSink& write) {
            bool writeFailed = false;
            Status made = content([&](const FilePieces& pieces) {
                Status written = write(pieces);
                writeFailed = writeFailed || !written;
                return written;
            });
            if (!made && !writeFailed)
                refused = made.failure();
            return made;
        };
        Result<TempFile> staged = stageStreamed(m_ops, m_pix, watched, original.facts());
        if (!staged)
            return fail(refused ? refused->message : QStringLiteral("Cannot write the new %1. %2").arg(m_pix, staged.error()));
        return staged;
    });
}

Status Rewrite::runWith(const std::function<Result<TempFile>(const FileBytes&)>& staging)
{
    clearLeftovers(m_ops, m_pix, m_names);
    // Held until the new file has its name: the old file's blocks are then
    // freed after the folder is synced rather than inside that sync, which
    // would otherwise wait for them.
    const Result<FileBytes> original = m_ops.readFile(m_pix, Links::Refused);
    if (!original)
        return original.failure();
    Result<TempFile> staged = staging(original.value());
    if (!staged)
        return staged.failure();
    if (Status committed = commitFile(m_ops, staged.value(), m_pix); !committed)
        return fail(QStringLiteral("Cannot replace %1. %2").arg(m_pix, committed.error()));
    return {};
}

// Makes the backup and writes the new content beside the file, whole on disk
// before it takes the old one's name.
Result<TempFile> Rewrite::stage(const FileBytes& original, const LockedChange& change)
{
    Result<QList<Patch>> patches = change(original);
    if (!patches)
        return patches.failure();
    const Result<FilePieces> content = piecesOf(original.view(), std::move(patches).value());
    if (!content)
        return content.failure();
    if (Status backedUp = makeBackup(original); !backedUp)
        return backedUp.failure();
    // The replacement is the user's file as before: same owner, same permissions.
    Result<TempFile> staged = stageFile(m_ops, m_pix, content.value(), original.facts(), handingBack(original));
    if (!staged)
        return fail(QStringLiteral("Cannot write the new %1. %2").arg(m_pix, staged.error()));
    return staged;
}

// The backup keeps the file from before its first change: once made, never
// touched. A second name for the file as it is costs no copy, and the rename
// that follows leaves that name on the old bytes; only where links cannot be
// had is the file copied.
Status Rewrite::makeBackup(const FileBytes& original)
{
    const Result<BackupFound> found = checkBackup(m_ops, m_names.backup, m_pix);
    if (!found)
        return found.failure();
    if (found.value() == BackupFound::Trusted)
        return {};
    Result<Linked> linked = m_ops.hardLink(m_pix, m_names.backup);
    if (!linked)
        return linked.failure().reworded(QStringLiteral("Cannot make the backup %1. %2").arg(m_names.backup, linked.error()));
    if (linked.value() == Linked::Unsupported) {
        // As private as the file itself, from its first byte.
        Result<TempFile> copy = stageFile(m_ops, m_names.backup, {original.view()}, original.facts(), handingBack(original));
        Status copied = copy ? commitFile(m_ops, copy.value(), m_names.backup) : Status(copy.failure());
        if (!copied)
            return copied.failure().reworded(QStringLiteral("Cannot make the backup %1. %2").arg(m_names.backup, copied.error()));
    }
    m_madeBackup = true;
    return {};
}

Error Rewrite::fail(const QString& message)
{
    // A backup made by this rewrite is the unchanged file; removing it
    // leaves the folder as if nothing had been tried.
    if (m_madeBackup)
        static_cast<void>(m_ops.remove(m_names.backup));
    return Error{message};
}

} // namespace

Result<FrameLocation> wholeFrame(QByteArrayView bytes, int frameNumber)
{
    if (frameNumber < 0)
        return Error::missing(QStringLiteral("The file has no frame number %1.").arg(frameNumber));
    std::optional<FrameLocation> frame;
    int walked = 0;
    const QString damage = walkFrames(bytes, [&](const FrameLocation& found) {
        if (walked++ < frameNumber)
            return true;
        frame = found;
        return false;
    });
    if (!frame && !damage.isEmpty())
        return Error::damaged(damage);
    if (!frame)
        return Error::missing(QStringLiteral("The file has no frame number %1: it holds %2 frames.").arg(frameNumber).arg(walked));
    if (Status whole = pixelsInside(*frame, bytes); !whole)
        return whole.failure();
    return *frame;
}

Status pixelsInside(const FrameLocation& frame, QByteArrayView bytes)
{
    if (frame.pixelOffset + frame.pixelCount() > bytes.size())
        return Error::damaged(QStringLiteral("The file is cut short: the pixels of frame \"%1\" run past its end.")
                                  .arg(QString::fromLatin1(frame.name)));
    return {};
}

Result<Patch> framePatch(const FrameLocation& frame, const IndexedImage& pixels)
{
    if (frame.rowLength != pixels.width || frame.height != pixels.height)
        return Error::refused(QStringLiteral("The picture is %1 x %2 but the frame is %3 x %4.")
                                  .arg(pixels.width).arg(pixels.height).arg(frame.rowLength).arg(frame.height));
    if (pixels.pixels.size() != frame.pixelCount())
        return Error::refused(QStringLiteral("The new pixels are %1 bytes, not %2 x %3.")
                                  .arg(pixels.pixels.size()).arg(pixels.width).arg(pixels.height));
    return Patch{frame.pixelOffset, pixels.pixels};
}

void clearLeftovers(FileOps& ops, const QString& pix, const RewriteNames& names)
{
    removeStaleTemps(ops, {pix, names.working, names.backup});
    if (isOldWorkingCopy(names.working))
        static_cast<void>(ops.remove(names.working));
}

namespace {

Status underLock(FileOps& ops, const QString& pixPath, const std::function<Status(Rewrite&)>& work)
{
    // Held until the new file is in place.
    Result<LockedTarget> locked = lockRewriteTarget(ops, pixPath);
    if (!locked)
        return locked.failure();
    Rewrite rewrite(ops, locked->target);
    return work(rewrite);
}

Status runLocked(FileOps& ops, const QString& pixPath, const LockedChange& change)
{
    return underLock(ops, pixPath, [&](Rewrite& rewrite) { return rewrite.run(change); });
}

// The splice as the one patch it is; `made` holds its bytes for the rewrite.
Result<QList<Patch>> asPatch(Result<PixSplice> splice, PixSplice& made)
{
    if (!splice)
        return splice.failure();
    made = std::move(splice).value();
    return QList<Patch>{Patch{made.from, made.insert, made.to - made.from}};
}

} // namespace

Status runRewrite(FileOps& ops, const QString& pixPath, const ContentChange& change)
{
    return runLocked(ops, pixPath, [&](const FileBytes& file) { return change(file.view()); });
}

// The document looks at the locked bytes in place: the unchanged stretches
// are still streamed from them, never copied.
Status runRewrite(FileOps& ops, const QString& pixPath, const DocumentChange& change)
{
    return runLocked(ops, pixPath, [&](const FileBytes& file) { return change(PixDocument::lockedFile(pixPath, file)); });
}

Status runStreamedRewrite(FileOps& ops, const QString& pixPath, const ContentStream& content)
{
    return underLock(ops, pixPath, [&](Rewrite& rewrite) { return rewrite.runStreamed(content); });
}

Status runWholeRewrite(FileOps& ops, const QString& pixPath, const WholeChange& make)
{
    QByteArray made; // outlives the rewrite, as its patch must
    return runRewrite(ops, pixPath, ContentChange([&](QByteArrayView file) -> Result<QList<Patch>> {
        Result<QByteArray> changed = make(file);
        if (!changed)
            return changed.failure();
        made = std::move(changed).value();
        return QList<Patch>{Patch{0, made, file.size()}};
    }));
}

Status runWholeRewrite(FileOps& ops, const QString& pixPath, const DocumentWhole& make)
{
    return runWholeRewrite(ops, pixPath, WholeChange([&](QByteArrayView file) { return make(PixDocument::lockedBytes(pixPath, file)); }));
}

Status runSplicedRewrite(FileOps& ops, const QString& pixPath, const SpliceChange& make)
{
    PixSplice made; // outlives the rewrite, as its patch must
    return runLocked(ops, pixPath, [&](const FileBytes& file) { return asPatch(make(file.view()), made); });
}

Status runSplicedRewrite(FileOps& ops, const QString& pixPath, const DocumentSplice& make)
{
    PixSplice made;
    return runLocked(ops, pixPath, [&](const FileBytes& file) { return asPatch(make(PixDocument::lockedFile(pixPath, file)), made); });
}

} // namespace quill
