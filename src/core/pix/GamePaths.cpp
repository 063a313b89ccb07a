/*
 * Turns a path written in any letter case, with either slash, into one spelt as the disk has it.
 * The walk goes down from the base one component at a time, looking each up in the folder found so
 * far. It only reads directories and creates nothing.
 */
#include "core/pix/GamePaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace quill {

namespace {

QString findEntry(const QDir& dir, const QString& name)
{
#ifndef Q_OS_WIN
    // Names differ by case here: one that is there is there as written.
    if (QFileInfo::exists(dir.filePath(name)))
        return name;
#endif
    // Otherwise the name as it is spelt on disk.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    // Empty means no match, which tells resolveGamePath to stop looking.
    return {};
}

} // namespace

QString resolveGamePath(const QString& base, const QString& relative)
{
    QString path = base.isEmpty() ? QStringLiteral(".") : QDir::fromNativeSeparators(base);
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);

    bool exists = QFileInfo(path).isDir();
    for (const QString& part : parts) {
        QString name = part;
        if (exists) {
            const QString found = findEntry(QDir(path), part);
            // Nothing can exist below a missing component, so the rest is appended without
            // lookups: "DATA\PIXELMAP" under a base holding only "data" ends in "data/PIXELMAP".
            if (found.isEmpty())
                exists = false;
            else
                name = found;
        }
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += name;
    }
    return QDir::toNativeSeparators(path);
}

QString withTrailingSeparator(const QString& dir)
{
    // Either slash counts as an ending, so a path written with '/' does not get a second separator
    // on Windows.
    if (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QDir::separator()))
        return dir;
    return dir + QDir::separator();
}

} // namespace quill
