#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace quill {

// A drive the Use CD scan offers: how its question names the drive, and the
// root that becomes the game directory when the user takes it.
struct CdDrive {
    QString name; // "D:\" where drives have letters; elsewhere the mount point, "/media/cdrom"
    QString root; // "D:\" or "/media/cdrom/": always ends in a separator
    bool operator==(const CdDrive&) const = default;
};

// DriveKind reports 5 for a CD-ROM drive, as GetDriveTypeA does.
inline constexpr int kCdRomDriveKind = 5;

#ifdef Q_OS_WIN
// DriveKind: the system's drive type of letter + ":\"; "no root directory"
// (1) is given as 0.
int driveKind(char letter);
#endif

// One mounted file system, as the system reports it.
struct MountedVolume {
    QString rootPath;
    QByteArray fileSystemType;
    QByteArray device;
};

// Systems without drive letters: the optical drives among the mounts (file
// system iso9660 or udf, or an optical device /dev/sr*), ordered by mount
// point so that the scan always asks in the same order.
QList<CdDrive> opticalDrivesAmong(QList<MountedVolume> volumes);

// The CD-ROM drives of this system in the order the scan asks about them:
// the letters A to Z whose DriveKind is 5 on Windows, the mounted optical
// drives elsewhere.
QList<CdDrive> systemCdDrives();

// The drives the scan uses: the system's, unless a test gave its own.
QList<CdDrive> cdDrives();
using CdDriveProvider = std::function<QList<CdDrive>()>;
// An empty provider gives the system's drives back.
void setCdDriveProvider(CdDriveProvider provider);

// The disc test of Use CD: the game's CARMA.EXE, in any case of letters,
// opens in the drive's root.
bool holdsGameCd(const CdDrive& drive);

} // namespace quill
