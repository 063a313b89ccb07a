#include "core/exchange/BackupParting.h"

#include "core/exchange/PixRewrite.h"
#include "core/exchange/RewriteSteps.h"
#include "core/exchange/RewriteTarget.h"
#include "core/pix/FileIo.h"
#include "core/pix/FileTrust.h"

#include <optional>

namespace quill {

namespace {

bool sharesBackup(const QString& pix, const QString& backup)
{
    const std::optional<FileFacts> file = factsAt(pix);
    if (!file || !file->isFile() || file->names < 2)
        return false;
    const std::optional<FileFacts> kept = factsAt(backup);
    return kept && kept->isFile() && kept->sameFileAs(*file);
}

} // namespace

Status partFromBackup(const QString& pixPath, FileOps& ops)
{
    // Only the file's own names: a link to it is looked at where it leads.
    const QString pix = resolvedLink(pixPath);
    const Result<RewriteNames> names = rewriteNames(pix);
    if (!names || !sharesBackup(pix, names->backup))
        return {};
    const Result<LockedTarget> locked = lockRewriteTarget(ops, pixPath);
    if (!locked)
        return locked.failure();
    const RewriteTarget& target = locked->target;
    // Looked at again under the lock: another run may have parted them.
    if (!sharesBackup(target.pix, target.names.backup))
        return {};
    // The run that crashed may have left its new file half written too.
    clearLeftovers(ops, target.pix, target.names);
    const Result<FileBytes> bytes = ops.readFile(target.pix, Links::Refused);
    if (!bytes)
        return bytes.failure();
    Result<TempFile> copy = stageFile(ops, target.pix, {bytes->view()}, bytes->facts());
    if (!copy)
        return copy.failure();
    return commitFile(ops, copy.value(), target.pix);
}

} // namespace quill
