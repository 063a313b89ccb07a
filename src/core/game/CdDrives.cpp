/*
 * Finds the CD drives to offer and tests whether one holds the game's disc. cdDrives asks the
 * current provider, which is systemCdDrives until setCdDriveProvider replaces it; that one tries
 * the drive letters on Windows and elsewhere sends the mounted volumes through opticalDrivesAmong.
 * The root of a drive found this way is where holdsGameCd then looks for the executable.
 */
#include "core/game/CdDrives.h"

#include "core/pix/GamePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace quill {

namespace {

CdDriveProvider& provider()
{
    // Made on first use, so the order of static initialisation does not matter to whoever sets a
    // provider.
    static CdDriveProvider current = &systemCdDrives;
    return current;
}

bool isOptical(const MountedVolume& volume)
{
    const QByteArray type = volume.fileSystemType.toLower();
    return type == "iso9660" || type == "udf" || volume.device.startsWith("/dev/sr");
}

} // namespace

#ifdef Q_OS_WIN
int driveKind(char letter)
{
    const char root[] = {letter, ':', '\\', '\0'};
    const UINT kind = GetDriveTypeA(root);
    // Windows also gives 0 for a type it cannot determine, so 0 covers both cases.
    return kind == DRIVE_NO_ROOT_DIR ? 0 : static_cast<int>(kind);
}
#endif

QList<CdDrive> opticalDrivesAmong(QList<MountedVolume> volumes)
{
    std::stable_sort(volumes.begin(), volumes.end(), [](const MountedVolume& a, const MountedVolume& b) {
        return a.rootPath < b.rootPath;
    });
    QList<CdDrive> drives;
    for (const MountedVolume& volume : volumes) {
        if (!isOptical(volume) || volume.rootPath.isEmpty())
            continue;
        const QString name = QDir::toNativeSeparators(volume.rootPath);
        const CdDrive drive{name, withTrailingSeparator(name)};
        // A disc mounted twice (a bind mount) is still one drive to ask about.
        if (!drives.contains(drive))
            drives.append(drive);
    }
    return drives;
}

QList<CdDrive> systemCdDrives()
{
#ifdef Q_OS_WIN
    QList<CdDrive> drives;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (driveKind(letter) == kCdRomDriveKind) {
            const QString root = QString(QLatin1Char(letter)) + QStringLiteral(":\\");
            drives.append({root, root});
        }
    }
    return drives;
#else
    QList<MountedVolume> volumes;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        if (storage.isValid())
            volumes.append({storage.rootPath(), storage.fileSystemType(), storage.device()});
    }
    return opticalDrivesAmong(std::move(volumes));
#endif
}

QList<CdDrive> cdDrives()
{
    return provider()();
}

void setCdDriveProvider(CdDriveProvider newProvider)
{
    // An empty function must not be stored: cdDrives calls it unchecked, which would throw
    // std::bad_function_call.
    provider() = newProvider ? std::move(newProvider) : CdDriveProvider(&systemCdDrives);
}

bool holdsGameCd(const CdDrive& drive)
{
    const QString path = resolveGamePath(drive.root, QStringLiteral("CARMA.EXE"));
    QFile file(path);
    // The file test comes first, so a folder or device of that name is never opened.
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly); // closed again at once
}

} // namespace quill
