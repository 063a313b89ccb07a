#include "core/exchange/RewriteTarget.h"

#include "core/exchange/FileOps.h"

#include "core/pix/FileFacts.h"
#include "core/pix/FileIo.h"
#include "core/pix/FileTrust.h"
#include "core/pix/PixSignature.h"
#include "core/pix/SystemFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace quill {

namespace {

// Written into as it is, a device or a pipe would take the backup's bytes
// elsewhere; replaced, it would become a plain file in its place.
Status checkRegular(const QString& pix)
{
    const std::optional<FileFacts> facts = factsAt(pix);
    if (!facts || facts->isFile())
        return {}; // a missing file is reported by the step that needs it
    return Error::refused(QStringLiteral("%1 is %2, not a regular file: it is left as it is.").arg(pix, wordsForFacts(*facts)));
}

// A link in the folder is not looked through: its file's backup lies beside
// that file, wherever it is, and what it points to is not this folder's.
bool isPixFile(const QString& path)
{
    const Result<QByteArray> start = readFileStart(path, sizeof kPixFileHeader, Links::Refused);
    return start && startsWithPixHeader(start.value());
}

// Another PIX file whose backup has this one's name (ROAD.DAT beside
// ROAD.PIX, both ROAD.BAK): the first change of either would keep the only
// backup, and a restore of the other would put it in that file's place.
// Files of other kinds (a picture exported beside it) are never rewritten.
bool sharesBackup(const QString& other, const RewriteNames& names)
{
    const Result<RewriteNames> theirs = rewriteNames(other);
    // By name alone: both lie in one folder, however each path spells it.
    return theirs && QFileInfo(theirs->backup).fileName().compare(QFileInfo(names.backup).fileName(), Qt::CaseInsensitive) == 0 &&
           isPixFile(other);
}

// The names in the folder that may be twins of `name`, whose backup is
// `backup`: the same name in other letter case, or a name whose backup would
// be `backup` too (the same name but for its extension, or that name with
// none). Told by their names, in one unsorted listing, since a game's folder
// holds hundreds of files; then in order, so a message always names the same.
QStringList twinCandidates(const QDir& folder, const QString& name, const QString& backup)
{
    const QStringView stem = QStringView(backup).chopped(4); // without ".BAK"
    QStringList candidates;
    QDirIterator entries(folder.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QString other = entries.fileName();
        if (other == name)
            continue;
        const QStringView spelt(other);
        const bool sameStem = spelt.compare(stem, Qt::CaseInsensitive) == 0 ||
                              (spelt.size() == stem.size() + 4 && spelt.first(stem.size()).compare(stem, Qt::CaseInsensitive) == 0);
        if (sameStem || other.compare(name, Qt::CaseInsensitive) == 0)
            candidates.append(other);
    }
    candidates.sort();
    return candidates;
}

// Compared without regard to case, as Windows names files.
Status checkNoBackupTwin(const QString& pix, const RewriteNames& names)
{
    const QFileInfo info(pix);
    const QDir folder = info.absoluteDir();
    const QString name = info.fileName();
    for (const QString& other : twinCandidates(folder, name, QFileInfo(names.backup).fileName())) {
        const QString path = folder.filePath(other);
        const bool caseTwin = other.compare(name, Qt::CaseInsensitive) == 0;
        if (!caseTwin && !sharesBackup(path, names))
            continue;
        // A folder that ignores case shows the one file under the other spelling.
        if (sameFile(pix, path))
            continue;
        if (caseTwin)
            return Error::refused(QStringLiteral("%1 is not changed: its folder also holds %2, a name that differs only in letter case, "
                                        "and the two would share one backup. Rename one of them first.")
                             .arg(pix, other));
        return Error::refused(QStringLiteral("%1 is not changed: its folder also holds %2, another PIX file whose backup is %3 too, "
                                    "and the two would share one backup. Rename one of them first.")
                         .arg(pix, other, QFileInfo(names.backup).fileName()));
    }
    return {};
}

QString lockPathFor(const RewriteNames& names)
{
    // Named for the backup, not the PIX file: files that share their backup
    // and working copy (ROAD.PIX and ROAD.DAT) must also share the lock.
    const QFileInfo backup(names.backup);
    return backup.absoluteDir().filePath(QStringLiteral(".%1.lock").arg(backup.fileName().chopped(4)));
}

} // namespace

Result<RewriteTarget> rewriteTarget(const QString& pixPath)
{
    const QString pix = resolvedLink(pixPath);
    Result<RewriteNames> names = rewriteNames(pix);
    if (!names)
        return names.failure();
    if (Status twin = checkNoBackupTwin(pix, names.value()); !twin)
        return twin.failure();
    if (Status regular = checkRegular(pix); !regular)
        return regular.failure();
    if (Status writable = checkWritable(pix); !writable)
        return writable.failure();
    const QString lock = lockPathFor(names.value());
    return RewriteTarget{pix, std::move(names).value(), lock};
}

Result<LockedTarget> lockRewriteTarget(FileOps& ops, const QString& pixPath)
{
    Result<RewriteTarget> target = rewriteTarget(pixPath);
    if (!target)
        return target.failure();
    Result<FileLock> lock = FileLock::acquire(target->lock, pixPath, ops.lockWait());
    if (!lock)
        return lock.failure();
    return LockedTarget{std::move(target).value(), std::move(lock).value()};
}

} // namespace quill
