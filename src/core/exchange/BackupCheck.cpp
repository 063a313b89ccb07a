/*
 * Decides whether the file at a backup's name may serve as one. A missing file gives None, a file
 * that passes all the tests gives Trusted, and the first test that fails gives the refusal, with
 * its reason in the message. The tests go from the kind of file to its names, its first bytes and
 * its owner.
 */
#include "core/exchange/BackupCheck.h"

#include "core/pix/FileIo.h"
#include "core/pix/FileTrust.h"
#include "core/pix/PixSignature.h"

namespace quill {

Error untrustedBackup(const QString& backup, const QString& what)
{
    return Error{QStringLiteral("%1 is not a backup this program made: it is %2. Nothing was changed. Look at it, then move it "
                                "away or delete it and try again.")
                     .arg(backup, what)};
}

Result<BackupFound> checkBackup(FileOps& ops, const QString& backup, const QString& pix)
{
    if (!ops.exists(backup))
        return BackupFound::None;
    const std::optional<FileFacts> facts = factsAt(backup);
    if (!facts)
        return BackupFound::None; // gone since the look
    // Tested before the read below, so anything but a regular file is refused first.
    if (!facts->isFile())
        return untrustedBackup(backup, wordsForFacts(*facts));
    const std::optional<FileFacts> pixFacts = factsAt(pix);
    // More than one name passes only if the PIX file exists and is this same file.
    if (facts->names > 1 && (!pixFacts || !pixFacts->sameFileAs(*facts)))
        return untrustedBackup(backup, QStringLiteral("a second name of a file elsewhere"));
    const Result<QByteArray> start = readFileStart(backup, sizeof kPixFileHeader, Links::Refused);
    if (!start)
        return untrustedBackup(backup, QStringLiteral("a file that cannot be read (%1)").arg(start.error()));
    if (!startsWithPixHeader(start.value()))
        return untrustedBackup(backup, QStringLiteral("not a PIX file"));
    // The program's own backup belongs to the file's owner, or to the user who changed it.
    if (!ownedByTrustedUser(*facts, pixFacts))
        return untrustedBackup(backup, QStringLiteral("a file of another user's"));
    return BackupFound::Trusted;
}

} // namespace quill
