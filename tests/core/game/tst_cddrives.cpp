/*
 * Checks how CD drives are picked from a list of mounted volumes, how a test can put its own
 * drives in place of the system's, and how a game disc is recognised by a file in its root. The
 * first part works on made-up volumes, so no real drive is needed. The last part uses a temporary
 * folder as the disc.
 */
#include "core/game/CdDrives.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;

// Makes the two list types known to the meta type system, through which the columns of the test
// table pass.
Q_DECLARE_METATYPE(QList<MountedVolume>)
Q_DECLARE_METATYPE(QList<CdDrive>)

class TestCdDrives : public QObject {
    Q_OBJECT

private slots:
    void opticalDrivesAmongTheMounts_data()
    {
        QTest::addColumn<QList<MountedVolume>>("volumes");
        QTest::addColumn<QList<CdDrive>>("expected");

        // The three texts are the mount point, the file system and the device, in that order.
        const MountedVolume root{"/", "ext4", "/dev/sda1"};
        const MountedVolume usb{"/media/player/STICK", "vfat", "/dev/sdb1"};
        QTest::newRow("no optical drive") << QList<MountedVolume>{root, usb} << QList<CdDrive>{};
        // Neither /dev/sdc nor /dev/loop3 looks like an optical drive, so the file systems udf and
        // iso9660 decide here. The volumes are given in the opposite order to the result, to show
        // that it is sorted.
        QTest::newRow("iso9660 and udf, ordered by mount point")
            << QList<MountedVolume>{root, {"/media/player/CARMA", "udf", "/dev/sdc"}, usb, {"/media/cdrom", "iso9660", "/dev/loop3"}}
            << QList<CdDrive>{{"/media/cdrom", "/media/cdrom/"}, {"/media/player/CARMA", "/media/player/CARMA/"}};
        // Here the file system says nothing and the device name /dev/sr1 decides. Either sign is
        // enough on its own.
        QTest::newRow("an optical device whatever its file system")
            << QList<MountedVolume>{{"/mnt/disc", "fuse.cdemu", "/dev/sr1"}} << QList<CdDrive>{{"/mnt/disc", "/mnt/disc/"}};
        QTest::newRow("file system named in capitals") << QList<MountedVolume>{{"/cdrom", "ISO9660", "/dev/hdc"}}
                                                       << QList<CdDrive>{{"/cdrom", "/cdrom/"}};
        // Two equal entries give one drive, so the user is not asked twice about the same disc.
        QTest::newRow("the same disc mounted twice is asked about once")
            << QList<MountedVolume>{{"/media/cd", "iso9660", "/dev/sr0"}, {"/media/cd", "iso9660", "/dev/sr0"}}
            << QList<CdDrive>{{"/media/cd", "/media/cd/"}};
    }
    void opticalDrivesAmongTheMounts()
    {
        QFETCH(QList<MountedVolume>, volumes);
        QFETCH(QList<CdDrive>, expected);
        // Named with the system's separators, as every path the user sees.
        for (CdDrive& drive : expected)
            drive = {QDir::toNativeSeparators(drive.name), QDir::toNativeSeparators(drive.root)};
        QCOMPARE(opticalDrivesAmong(volumes), expected);
    }

    void testsCanGiveTheDrives()
    {
        const QList<CdDrive> given{{"/given/one", "/given/one/"}};
        // The provider is kept outside this object and stays in force for later calls in the same
        // program, so it has to be taken out again.
        setCdDriveProvider([given] { return given; });
        QCOMPARE(cdDrives(), given);
        // An empty function brings back the system's own list, which the next line checks by
        // asking the system directly.
        setCdDriveProvider({});
        QCOMPARE(cdDrives(), systemCdDrives());
    }

    void aGameCdHoldsCarmaExeInItsRoot_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<bool>("expected");
        QTest::newRow("CARMA.EXE") << "CARMA.EXE" << false << true;
        QTest::newRow("in other letters") << "carma.Exe" << false << true;
        QTest::newRow("another program") << "CARMA2.EXE" << false << false;
        // The name alone is not enough: it has to be a file.
        QTest::newRow("a folder of that name") << "CARMA.EXE" << true << false;
        QTest::newRow("only deeper down") << "GAME/CARMA.EXE" << false << false;
        QTest::newRow("empty disc") << QString() << false << false;
    }
    void aGameCdHoldsCarmaExeInItsRoot()
    {
        QFETCH(QString, entry);
        QFETCH(bool, isFolder);
        QFETCH(bool, expected);
        QTemporaryDir disc;
        QVERIFY(disc.isValid());
        const QDir root(disc.path());
        if (isFolder) {
            QVERIFY(root.mkpath(entry));
        } else if (!entry.isEmpty()) {
            // For a plain CARMA.EXE the path is a single dot, the root itself, which already
            // exists. For GAME/CARMA.EXE it is GAME, which has to be made before the file can be
            // opened.
            QVERIFY(root.mkpath(QFileInfo(entry).path()));
            QFile file(root.filePath(entry));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("MZ");
        }
        // A drive has a name to show and a root to search. The root ends in a slash, as in the
        // drives expected above.
        QCOMPARE(holdsGameCd({disc.path(), disc.path() + QLatin1Char('/')}), expected);
    }
};

QTEST_GUILESS_MAIN(TestCdDrives)
#include "tst_cddrives.moc"
