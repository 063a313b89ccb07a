/*
 * Tests the code that reads and writes a configuration file made of 128-byte records, byte for
 * byte against hand-built images. Helpers build records from encoded values and put them together
 * as whole files; data rows pair such bytes with a call and the outcome it must give. The tests go
 * through the functions that take a path, while those for damaged, truncated and random bytes hand
 * them straight to parseConfig. They share one temporary directory and one file path in it, so
 * init removes that file before each row.
 */
#include "core/game/ConfigFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;

// Lets test columns carry Settings values through addColumn and QFETCH. The macro specialises a
// template of the global namespace, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(quill::Settings)

namespace {

QByteArray hex(const char* digits) { return QByteArray::fromHex(digits); }

// A value at the start of a record, zero bytes to the record's end.
QByteArray record(const QByteArray& value, char fill = '\0')
{
    // The fill makes up whatever the value leaves of 128 bytes: a 4-byte tagged integer gets 124
    // fill bytes. A value must not be longer than a record, or the records joined after it would
    // begin at the wrong offset.
    return value + QByteArray(kConfigRecordSize - value.size(), fill);
}

QByteArray taggedText(const char* text) { return encodeTaggedText(QByteArray(text)); }
QByteArray plainText(const char* text) { return encodePlainText(QByteArray(text)); }

// All five records in use, their spare bytes filled with junk a writer must
// keep, and a sixth record no writer owns.
QByteArray fullFile()
{
    // Each record has a filler byte of its own, so bytes that end up in the wrong record show in a
    // comparison. The sixth begins at offset 640 and is just 10 bytes long, so a writer that pads
    // or cuts the file's end is caught too.
    return record(taggedText("C:\\GAMES\\CARMA\\"), '\x5A') + record(encodeTaggedInt(1), '\x11')
        + record(encodeTaggedInt(1), '\x22') + record(plainText("-nosound"), '\x33')
        + record(encodeTaggedInt(0), '\x44') + QByteArray("record six");
}

// Takes the values in record order, 1 to 5. The last member of Settings is left empty here and
// describe does not list it, so comparisons made through describe say nothing about it.
Settings makeSettings(const QString& dir, qint16 svga, qint16 dos, const QString& param, qint16 about)
{
    return Settings{dir, svga, dos, param, about, {}};
}

// Turns settings into labelled strings, so a failed QCOMPARE names the field and shows both
// values, which it could not do for a plain struct.
QStringList describe(const Settings& s)
{
    return {QStringLiteral("dir=") + s.carmaDir, QStringLiteral("svga=%1").arg(s.launchSvga),
            QStringLiteral("dos=%1").arg(s.useDosExe), QStringLiteral("param=") + s.param,
            QStringLiteral("about=%1").arg(s.showAbout)};
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure too, so a test cannot go on with half of its starting
    // file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened from passing for an empty one, which would
    // read as an empty array as well.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Names a call in a data row, so that one test body can put different operations through the same
// checks.
enum class Op { Read, WriteDefaults, WriteDir, WriteSettings, Delete };

// Brings the five calls down to one Status. The text is the directory for WriteDefaults and
// WriteDir and the parameters for WriteSettings; Read and Delete ignore it.
Status run(Op op, const QString& path, const QString& text)
{
    switch (op) {
    case Op::Read: {
        const Result<Settings> result = readConfig(path);
        // The settings read are dropped: callers of run ask only whether the call failed and with
        // what message.
        return result ? Status() : Status(Error{result.error()});
    }
    case Op::WriteDefaults:
        return writeConfigDefaults(path, text);
    case Op::WriteDir:
        return writeConfigDir(path, text);
    case Op::WriteSettings:
        // The numbers are arbitrary valid values, so the text alone decides whether the settings
        // are too long.
        return writeConfigSettings(path, makeSettings({}, 1, 0, text, 1));
    case Op::Delete:
        return deleteConfig(path);
    }
    // Reached only with a value outside the enumerators; without it the function could end without
    // returning a Status.
    return Error{QStringLiteral("unknown operation")};
}

} // namespace

Q_DECLARE_METATYPE(Op)

class TestConfigFile : public QObject {
    Q_OBJECT

private:
    // QTest runs all test functions on one object, so this directory outlives each row and is
    // removed with the object. Whatever a test creates beside the configuration file is still
    // there for the next row.
    QTemporaryDir m_dir;
    QString cfgPath() const { return m_dir.filePath(QString::fromLatin1(kConfigFileName)); }

private slots:
    // QTest calls this before each test function and again before each of its data rows, so every
    // row starts without a configuration file. The result of remove is not checked, since the file
    // is often not there.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(cfgPath());
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("actual");
        QTest::addColumn<QByteArray>("expected");
        // Tag 8 and the length 9 are two bytes each, low byte first, then come the 9 characters
        // without a closing zero: 13 bytes in all.
        QTest::newRow("tagged text D:\\CARMA\\") << taggedText("D:\\CARMA\\") << hex("08000900443A5C4341524D415C");
        // Empty text still carries tag 8 with length 0; the reader is separately tested with tag
        // 0, which also gives an empty value.
        QTest::newRow("tagged text empty") << taggedText("") << hex("08000000");
        QTest::newRow("tagged int 1") << encodeTaggedInt(1) << hex("02000100");
        QTest::newRow("tagged int -2, two's complement") << encodeTaggedInt(-2) << hex("0200FEFF");
        QTest::newRow("tagged int 0x1234, low byte first") << encodeTaggedInt(0x1234) << hex("02003412");
        // Plain text has just the two-byte length in front, so in a 128-byte record it has room
        // for 126 bytes, two more than tagged text.
        QTest::newRow("plain text abc, no tag") << plainText("abc") << hex("0300616263");
        QTest::newRow("plain text empty") << plainText("") << hex("0000");
    }
    void encodings()
    {
        QFETCH(QByteArray, actual);
        QFETCH(QByteArray, expected);
        // Compared as spaced hex, so a failure prints readable bytes rather than control
        // characters.
        QCOMPARE(actual.toHex(' '), expected.toHex(' '));
    }

    void writeDefaults_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QByteArray>("expected");

        // Written out by hand instead of with record, so a mistake in that helper cannot hide one
        // in the writer. 13 + 115, 4 + 124, 4 + 124 and 2 + 126 bytes make four full records; the
        // last value takes the file to 516 bytes.
        const QByteArray example = hex("08000900443A5C4341524D415C") + QByteArray(115, '\0')
            + hex("02000000") + QByteArray(124, '\0') + hex("02000000") + QByteArray(124, '\0')
            + hex("0000") + QByteArray(126, '\0') + hex("02000100");
        QTest::newRow("new file, ends after record 5's value") << false << QByteArray() << "D:\\CARMA\\" << example;
        QTest::newRow("empty file left by a cancelled first start") << true << QByteArray() << "D:\\CARMA\\" << example;
        const QByteArray full = fullFile();
        // The filler in the first five records gives way to zeros, because the defaults rewrite
        // those records whole. Only the bytes from offset 640 on survive.
        QTest::newRow("full file keeps its sixth record")
            << true << full << "E:\\"
            << record(taggedText("E:\\")) + record(encodeTaggedInt(0)) + record(encodeTaggedInt(0))
                   + record(plainText("")) + record(encodeTaggedInt(1)) + full.mid(5 * kConfigRecordSize);
    }
    void writeDefaults()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, before);
        QFETCH(QString, dir);
        QFETCH(QByteArray, expected);
        if (exists)
            QVERIFY(writeFile(cfgPath(), before));

        const Status status = writeConfigDefaults(cfgPath(), dir);
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QCOMPARE(readFile(cfgPath()).toHex(' '), expected.toHex(' '));

        // Reading the file back ties the bytes to their meaning: the defaults are the given
        // directory, 0 for both launch choices, no parameters and 1 for showAbout.
        const Result<Settings> read = readConfig(cfgPath());
        QVERIFY(read.ok());
        QCOMPARE(describe(read.value()), describe(makeSettings(dir, 0, 0, {}, 1)));
    }

    // Each writer owns its records only; everything else stays byte for byte.
    void writersKeepOtherRecords_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<Op>("op");
        QTest::addColumn<Settings>("given"); // WriteDir takes its carmaDir
        QTest::addColumn<QByteArray>("expected");
        const QByteArray full = fullFile();
        const QByteArray rec1 = taggedText("D:\\CARMA\\");
        const QString longDir = QStringLiteral("/home/player/games/carmageddon/");
        // Fills in the directory alone, as the rows for WriteDir pass nothing else on to the
        // writer.
        auto dir = [](const QString& d) { return makeSettings(d, 0, 0, {}, 0); };

        QTest::newRow("dir: longer directory")
            << full << Op::WriteDir << dir(longDir) << record(encodeTaggedText(longDir.toLocal8Bit())) + full.mid(128);
        // The new value takes 7 bytes where the old one took 19. The other 121 bytes of the record
        // must be zero, so neither the old path's tail nor the filler stays behind.
        QTest::newRow("dir: shorter directory")
            << full << Op::WriteDir << dir("C:\\") << record(taggedText("C:\\")) + full.mid(128);
        // The 19-byte file shrinks to 7 bytes: when no record follows, the writer ends the file at
        // the value instead of padding it to 128.
        QTest::newRow("dir: file ending inside record 1")
            << taggedText("C:\\GAMES\\CARMA\\") << Op::WriteDir << dir("D:\\") << taggedText("D:\\");
        QTest::newRow("dir: empty file") << QByteArray() << Op::WriteDir << dir("D:\\") << taggedText("D:\\");
        QTest::newRow("settings: full file, records 1 and 6 untouched")
            << full << Op::WriteSettings << makeSettings({}, 0, 1, QStringLiteral("-x -y"), 1)
            << full.left(128) + record(encodeTaggedInt(0)) + record(encodeTaggedInt(1)) + record(plainText("-x -y"))
                   + record(encodeTaggedInt(1)) + full.mid(640);
        // The gap from byte 13 to 128 is filled with zeros, so that record 2 begins at its fixed
        // offset. Nothing follows record 5, so the file ends at 516, right after its value.
        QTest::newRow("settings: only record 1 present, empty param is 00 00 at 384")
            << rec1 << Op::WriteSettings << makeSettings({}, 1, 0, {}, 0)
            << rec1 + QByteArray(128 - rec1.size(), '\0') + hex("02000100") + QByteArray(124, '\0')
                   + hex("02000000") + QByteArray(124, '\0') + hex("0000") + QByteArray(126, '\0')
                   + hex("02000000");
        // 300 bytes reach 44 bytes into record 3. Record 1 keeps its filler, records 2 to 4 are
        // completed to full size, and record 5 is added as a bare value.
        QTest::newRow("settings: file ending inside record 3")
            << full.left(300) << Op::WriteSettings << makeSettings({}, 1, 1, QStringLiteral("-hires"), 1)
            << full.left(128) + record(encodeTaggedInt(1)) + record(encodeTaggedInt(1)) + record(plainText("-hires"))
                   + encodeTaggedInt(1);
        // The numbers are stored as 16-bit integers and not reduced to on or off: 7 gives 07 00,
        // -1 gives FF FF and 32767 gives FF 7F.
        QTest::newRow("settings: values other than 0 and 1 written as given")
            << full << Op::WriteSettings << makeSettings({}, 7, -1, {}, 32767)
            << full.left(128) + record(hex("02000700")) + record(hex("0200FFFF")) + record(hex("0000"))
                   + record(hex("0200FF7F")) + full.mid(640);
    }
    void writersKeepOtherRecords()
    {
        QFETCH(QByteArray, before);
        QFETCH(Op, op);
        QFETCH(Settings, given);
        QFETCH(QByteArray, expected);
        QVERIFY(writeFile(cfgPath(), before));

        // The rows use just WriteDir and WriteSettings, so whatever is not WriteDir goes to the
        // settings writer. A row with another Op would need a branch here.
        const Status status = op == Op::WriteDir ? writeConfigDir(cfgPath(), given.carmaDir)
                                                 : writeConfigSettings(cfgPath(), given);
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QCOMPARE(readFile(cfgPath()).toHex(' '), expected.toHex(' '));
    }

    void roundTrip_data()
    {
        QTest::addColumn<Settings>("settings");
        QTest::newRow("all on, with parameters")
            << makeSettings(QStringLiteral("D:\\CARMA\\"), 1, 1, QStringLiteral("-hires -nosound"), 1);
        QTest::newRow("all off, no parameters") << makeSettings(QStringLiteral("C:\\CARMA\\"), 0, 0, {}, 0);
        QTest::newRow("directory without trailing separator")
            << makeSettings(QStringLiteral("/opt/carma"), 0, 1, {}, 1);
        // 4 + 124 and 2 + 126 bytes fill their records to the last byte, so a length limit that is
        // off by one would show here or in the rows of tooLongIsRefused.
        QTest::newRow("longest directory and parameters")
            << makeSettings(QString(kMaxDirBytes, QLatin1Char('d')), 1, 0, QString(kMaxParamBytes, QLatin1Char('p')), 1);
        QTest::newRow("values other than 0 and 1 kept") << makeSettings(QStringLiteral("X:\\"), 7, -1, {}, 32767);
        // The letter is spelled as its two UTF-8 bytes, which keeps the source ASCII. It comes
        // back intact only if writing and reading use the same 8-bit encoding.
        QTest::newRow("non-ASCII directory")
            << makeSettings(QString::fromUtf8("C:\\Spiele\\Zerst\xc3\xb6rung\\"), 0, 0, {}, 1);
    }
    void roundTrip()
    {
        QFETCH(Settings, settings);
        // The defaults must come first. They put the directory into record 1, which
        // writeConfigSettings leaves alone, and they would reset the other four values if they ran
        // afterwards.
        Status status = writeConfigDefaults(cfgPath(), settings.carmaDir);
        QVERIFY2(status.ok(), qPrintable(status.error()));
        status = writeConfigSettings(cfgPath(), settings);
        QVERIFY2(status.ok(), qPrintable(status.error()));

        const Result<Settings> read = readConfig(cfgPath());
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QCOMPARE(describe(read.value()), describe(settings));
    }

    void missingFileIsCreatedEmpty()
    {
        QVERIFY(!QFile::exists(cfgPath()));
        for (int pass = 0; pass < 2; ++pass) { // the second pass reads the 0-byte file
            const Result<Settings> read = readConfig(cfgPath());
            QVERIFY2(read.ok(), qPrintable(read.error()));
            // A missing file and an empty one both give default-constructed Settings, not the
            // values writeConfigDefaults stores.
            QCOMPARE(describe(read.value()), describe(Settings{}));
            QVERIFY(QFile::exists(cfgPath()));
            // The read itself creates the file but must put nothing into it, on either pass.
            QCOMPARE(QFileInfo(cfgPath()).size(), 0);
        }
    }

    void damagedRecords_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Settings>("expected");
        // Records 2 to 5 stay the same in the rows about record 1, so an expected value that still
        // holds 1, 0, -p and 1 proves that the damage did not spread.
        const QByteArray rest = record(encodeTaggedInt(1)) + record(encodeTaggedInt(0)) + record(plainText("-p"))
            + record(encodeTaggedInt(1));
        // 7C 00 is 124, and 4 + 124 is exactly the record's 128 bytes, so this is the longest text
        // still accepted.
        QTest::newRow("tagged length 124 fills record 1")
            << record(hex("08007C00") + QByteArray(124, 'a')) + rest
            << makeSettings(QString(124, QLatin1Char('a')), 1, 0, QStringLiteral("-p"), 1);
        // The 125th byte would be record 2's tag; the records after are read as usual.
        QTest::newRow("tagged length 125 runs into record 2")
            << record(hex("08007D00") + QByteArray(124, 'a')) + rest
            << makeSettings({}, 1, 0, QStringLiteral("-p"), 1);
        // The length is out of range whether its 16 bits are taken as 65535 or as -1, so a signed
        // comparison that lets it through would show.
        QTest::newRow("tagged length FFFF") << record(hex("0800FFFF")) + rest
                                           << makeSettings({}, 1, 0, QStringLiteral("-p"), 1);
        const QByteArray head = record(taggedText("D:\\")) + record(encodeTaggedInt(0)) + record(encodeTaggedInt(1));
        QTest::newRow("plain length 126 fills record 4")
            << head + record(hex("7E00") + QByteArray(126, 'p')) + encodeTaggedInt(1)
            << makeSettings(QStringLiteral("D:\\"), 0, 1, QString(126, QLatin1Char('p')), 1);
        // 2 + 127 bytes is one more than the record holds. The parameters come out empty, while
        // record 5 is still found at its fixed offset 512.
        QTest::newRow("plain length 127 runs into record 5")
            << head + record(hex("7F00") + QByteArray(126, 'p')) + encodeTaggedInt(1)
            << makeSettings(QStringLiteral("D:\\"), 0, 1, {}, 1);

        const QByteArray dir = record(taggedText("D:\\"));
        const QByteArray on = record(encodeTaggedInt(1));
        const QByteArray param = record(plainText("-p"));
        const Settings allOn = makeSettings(QStringLiteral("D:\\"), 1, 1, QStringLiteral("-p"), 1);
        // Copies the undamaged settings and changes one field, so each expected value below states
        // just what its damaged record costs.
        auto without = [&](auto change) { Settings s = allOn; change(s); return s; };
        const auto noDir = without([](Settings& s) { s.carmaDir.clear(); });
        const auto noDos = without([](Settings& s) { s.useDosExe = 0; });

        QTest::newRow("tag 1 in record 1") << record(hex("01000300443A5C")) + on + on + param + on << noDir;
        QTest::newRow("tag 9 in record 1") << record(hex("09000300443A5C")) + on + on + param + on << noDir;
        QTest::newRow("tagged empty in record 1, bytes after ignored")
            << record(hex("00000300443A5C")) + on + on + param + on << noDir;
        QTest::newRow("integer tag in record 1") << record(hex("02000100")) + on + on + param + on << noDir;
        QTest::newRow("tag FFFF in record 3") << dir + on + record(hex("FFFF0100")) + param + on << noDos;
        QTest::newRow("tagged empty in record 3") << dir + on + record(hex("00000100")) + param + on << noDos;
        // The text is the digit 1. It must not be converted to a number; a tag of the wrong type
        // leaves the field at 0.
        QTest::newRow("text tag in record 3") << dir + on + record(hex("0800010031")) + param + on << noDos;
        QTest::newRow("record 3 holding 7") << dir + on + record(hex("02000700")) + param + on
                                            << without([](Settings& s) { s.useDosExe = 7; });
        // The last record comes without padding, as a written file ends, and FF FF must be read as
        // a signed value.
        QTest::newRow("record 5 holding -1") << dir + on + on + param + hex("0200FFFF")
                                             << without([](Settings& s) { s.showAbout = -1; });
    }
    void damagedRecords()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Settings, expected);
        QCOMPARE(describe(parseConfig(bytes)), describe(expected));
    }

    // Cuts a valid file at every length from 0 to 516 bytes. A field must appear exactly when the
    // last byte of its value is there and be at its default before that.
    void truncatedAtEveryLength()
    {
        const QByteArray values[] = {taggedText("D:\\CARMA\\"), encodeTaggedInt(1), encodeTaggedInt(1),
                                     plainText("-nosound"), encodeTaggedInt(1)};
        QByteArray full;
        for (const QByteArray& value : values)
            full += record(value);
        // Drops the padding of record 5, so the longest prefix tried ends with the last value
        // byte.
        full.truncate(4 * kConfigRecordSize + values[4].size());
        // Says whether a prefix holds the whole value of a record, counted from 1. Record 2 begins
        // at 128 and takes 4 bytes, so it is missing at length 131 and present at 132; its padding
        // does not matter.
        auto present = [&](int rec, qsizetype length) {
            return length >= (rec - 1) * kConfigRecordSize + values[rec - 1].size();
        };

        for (qsizetype length = 0; length <= full.size(); ++length) {
            const Settings expected = makeSettings(present(1, length) ? QStringLiteral("D:\\CARMA\\") : QString(),
                                                   present(2, length) ? 1 : 0, present(3, length) ? 1 : 0,
                                                   present(4, length) ? QStringLiteral("-nosound") : QString(),
                                                   present(5, length) ? 1 : 0);
            const QString at = QStringLiteral("length %1").arg(length);
            QCOMPARE(QStringList(at) + describe(parseConfig(full.left(length))), QStringList(at) + describe(expected));
        }
    }

    void garbageStaysInBounds()
    {
        // The fixed seed gives the same inputs on each run, so a failing round can be repeated.
        QRandomGenerator random(20240601);
        const char tags[] = {0, 2, 8, 8};
        for (int round = 0; round < 3000; ++round) {
            // Lengths run from 0 to 699, so some inputs end inside a record and others go past the
            // fifth record's end at 640.
            QByteArray bytes(random.bounded(700), '\0');
            for (char& byte : bytes)
                byte = static_cast<char>(random.bounded(256));
            // Mostly valid tags, so the length fields behind them get read too.
            for (qsizetype at = 0; at + 1 < bytes.size(); at += kConfigRecordSize) {
                // Tag 8 is listed twice, so it comes up half the time. Record 4 has no tag: at
                // offset 384 these two bytes are its length, which becomes 0, 2 or 8.
                bytes[at] = tags[random.bounded(4)];
                bytes[at + 1] = 0;
            }
            const Settings s = parseConfig(bytes);
            QVERIFY(s.carmaDir.size() <= kMaxDirBytes);
            QVERIFY(s.param.size() <= kMaxParamBytes);
        }
    }

    void tooLongIsRefused_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("exists");
        const QString longDir(kMaxDirBytes + 1, QLatin1Char('d'));
        QTest::newRow("defaults, 125-character directory") << Op::WriteDefaults << longDir << true;
        // With no file to begin with, the refusal must not leave a new one behind.
        QTest::newRow("defaults, no file yet") << Op::WriteDefaults << longDir << false;
        QTest::newRow("directory, 125 characters") << Op::WriteDir << longDir << true;
        // The limit counts bytes, not characters: 70 letters are 140 bytes in UTF-8 and go over
        // 124, though 70 alone would fit.
        QTest::newRow("directory of 70 two-byte characters")
            << Op::WriteDir << QString(70, QChar(0x00F6)) << true;
        QTest::newRow("settings, 127-character parameters")
            << Op::WriteSettings << QString(kMaxParamBytes + 1, QLatin1Char('p')) << true;
    }
    void tooLongIsRefused()
    {
        QFETCH(Op, op);
        QFETCH(QString, text);
        QFETCH(bool, exists);
        const QByteArray before = fullFile();
        if (exists)
            QVERIFY(writeFile(cfgPath(), before));

        // In a one-byte encoding the 70 letters take 70 bytes and the write would rightly succeed.
        // For the ASCII rows both sizes are equal, so the first condition is false and they are
        // not skipped.
        if (text.toLocal8Bit().size() < text.toUtf8().size() && text.toLocal8Bit().size() <= kMaxDirBytes)
            QSKIP("This system's 8-bit encoding takes one byte for each of these letters: the name fits");
        const Status status = run(op, cfgPath(), text);
        QVERIFY(!status.ok());
        QVERIFY2(status.error().contains(QStringLiteral("too long")), qPrintable(status.error()));
        // The refusal must come before the file is touched: it is neither created nor removed, and
        // an existing one keeps its bytes.
        QCOMPARE(QFile::exists(cfgPath()), exists);
        if (exists)
            QCOMPARE(readFile(cfgPath()), before);
    }

    void unusableFileIsError_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<bool>("isDirectory"); // else the path lies under a regular file
        QTest::newRow("read, under a regular file") << Op::Read << false;
        QTest::newRow("read, a directory") << Op::Read << true;
        QTest::newRow("defaults, under a regular file") << Op::WriteDefaults << false;
        QTest::newRow("defaults, a directory") << Op::WriteDefaults << true;
        QTest::newRow("directory, under a regular file") << Op::WriteDir << false;
        QTest::newRow("settings, a directory") << Op::WriteSettings << true;
        QTest::newRow("delete, a non-empty directory") << Op::Delete << true;
    }
    void unusableFileIsError()
    {
        QFETCH(Op, op);
        QFETCH(bool, isDirectory);
        QString path;
        if (isDirectory) {
            path = m_dir.filePath(QStringLiteral("cfgdir"));
            // The inner folder makes the directory non-empty, so it cannot be removed by a plain
            // delete. It stays for later rows, and mkpath also succeeds when it exists.
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        } else {
            QVERIFY(writeFile(m_dir.filePath(QStringLiteral("plain")), "x"));
            // A path that goes on below a regular file can be neither opened nor created, which
            // makes the call fail without depending on permissions.
            path = m_dir.filePath(QStringLiteral("plain/") + QString::fromLatin1(kConfigFileName));
        }

        // The text is short enough for a directory and for parameters, so the error must come from
        // the path and not from the length check.
        const Status status = run(op, path, QStringLiteral("D:\\"));
        QVERIFY(!status.ok());
        QVERIFY(!status.error().isEmpty());
        // After the failure, what stood in the way must still be there: the folder with its
        // content, or the regular file with its one byte.
        if (isDirectory)
            QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
        else
            QCOMPARE(readFile(m_dir.filePath(QStringLiteral("plain"))), QByteArray("x"));
    }

    void deleteRemovesFile()
    {
        QVERIFY(writeFile(cfgPath(), fullFile()));
        Status status = deleteConfig(cfgPath());
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QVERIFY(!QFile::exists(cfgPath()));
        status = deleteConfig(cfgPath()); // nothing left to delete is no failure
        QVERIFY2(status.ok(), qPrintable(status.error()));
    }
};

// The class is defined in this source file, so the code moc generates for it has to be included
// after the definition, as the next line does.
QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
