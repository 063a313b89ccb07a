#include "core/game/GameDir.h"

#include "core/pix/FileIo.h"

#include "core/pix/GamePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>

namespace quill {

const std::array<const char*, 7> kGameCandidates = {
    "CARMA.EXE", "CARM95.EXE", "CARMAGEV.EXE", "CARMAGDN.EXE", "MAINPROG.EXE", "CARMA.BAT", "CARMDEMO.EXE",
};

namespace {

// Only a regular file that opens counts: a FIFO in the game's place would
// otherwise hold the test (and the window) until something writes to it.
bool opensForReading(const QString& path)
{
    return readFileStart(path, 1).ok();
}

// Tries what the program will do there: create a file. Permission bits alone
// say nothing about read-only media or a folder that is not there.
bool canCreateFileIn(const QString& dir)
{
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral("quillmark-probe-XXXXXX")));
    return probe.open(); // removed again by the destructor
}

} // namespace

std::optional<int> checkGameDir(const QString& dir)
{
    // An empty text would test the current directory, which is not a choice
    // the user made.
    if (dir.isEmpty())
        return std::nullopt;
    for (std::size_t i = 0; i < kGameCandidates.size(); ++i) {
        const QString name = QString::fromLatin1(kGameCandidates[i]);
        if (opensForReading(resolveGamePath(dir, name)))
            return static_cast<int>(i);
    }
    return std::nullopt;
}

namespace {

// Above the root there is only the root, as the system takes it: Qt's
// cleanPath keeps ".." there ("/../x", "C:/../x").
QString withoutClimbAboveRoot(QString path)
{
    const qsizetype root = path.indexOf(QLatin1Char('/')) + 1; // after "/" or "C:/"
    if (root <= 0)
        return path;
    while (path.mid(root) == QLatin1String("..") || path.mid(root).startsWith(QLatin1String("../")))
        path.remove(root, std::min<qsizetype>(3, path.size() - root));
    return path;
}

} // namespace

QString cleanAbsolutePath(const QString& dir)
{
    return withoutClimbAboveRoot(QDir::cleanPath(QFileInfo(dir).absoluteFilePath()));
}

QString absoluteGameDir(const QString& dir)
{
    if (dir.isEmpty())
        return dir;
    // A folder typed or stored with '/' is shown with the system's separators.
    if (QFileInfo(dir).isAbsolute())
        return QDir::toNativeSeparators(dir);
    const QString absolute = QDir::toNativeSeparators(cleanAbsolutePath(dir));
    const bool endsInSeparator = dir.endsWith(QLatin1Char('/')) || dir.endsWith(QDir::separator());
    return endsInSeparator ? withTrailingSeparator(absolute) : absolute;
}

QString appDirFor(const QString& executableDir)
{
    QString dir = executableDir;
    if (!canCreateFileIn(executableDir)) {
        const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (!dataDir.isEmpty()) {
            QDir().mkpath(dataDir);
            dir = dataDir;
        }
    }
    return withTrailingSeparator(QDir::toNativeSeparators(dir));
}

} // namespace quill
