#include "core/game/ConfigFile.h"

#include "core/exchange/FileOps.h"
#include "core/pix/FileIo.h"
#include "core/pix/SystemFiles.h"

#include <QDir>
#include <QFile>

#include <initializer_list>
#include <optional>

namespace quill {

namespace {

enum class Tag : quint16 { Empty = 0, Integer = 2, Text = 8 };

constexpr int kDirRecord = 1;
constexpr int kLaunchSvgaRecord = 2;
constexpr int kUseDosExeRecord = 3;
constexpr int kParamRecord = 4;
constexpr int kShowAboutRecord = 5;
constexpr int kPictureEditorRecord = 6;
constexpr int kRecordCount = 6;

qsizetype recordStart(int record)
{
    return qsizetype(record - 1) * kConfigRecordSize;
}

std::optional<quint16> readU16(const QByteArray& bytes, qsizetype offset)
{
    if (offset < 0 || offset + 2 > bytes.size())
        return std::nullopt;
    const auto lo = static_cast<quint8>(bytes[offset]);
    const auto hi = static_cast<quint8>(bytes[offset + 1]);
    return static_cast<quint16>(lo | (hi << 8));
}

// A length-prefixed text. A length beyond maxLength would run into the next
// record, which no writer produces, so such a text counts as unreadable.
std::optional<QByteArray> readCountedText(const QByteArray& bytes, qsizetype lengthAt, int maxLength)
{
    const std::optional<quint16> length = readU16(bytes, lengthAt);
    if (!length || *length > maxLength)
        return std::nullopt;
    const qsizetype textAt = lengthAt + 2;
    if (textAt + *length > bytes.size())
        return std::nullopt;
    return bytes.mid(textAt, *length);
}

bool hasTag(const QByteArray& bytes, int record, Tag tag)
{
    return readU16(bytes, recordStart(record)) == static_cast<quint16>(tag);
}

// A value of the wrong kind for its record reads as empty, like an unknown tag.
QString readTaggedText(const QByteArray& bytes, int record)
{
    if (!hasTag(bytes, record, Tag::Text))
        return {};
    const std::optional<QByteArray> text = readCountedText(bytes, recordStart(record) + 2, kMaxDirBytes);
    return text ? QString::fromLocal8Bit(*text) : QString();
}

qint16 readTaggedInt(const QByteArray& bytes, int record)
{
    if (!hasTag(bytes, record, Tag::Integer))
        return 0;
    const std::optional<quint16> value = readU16(bytes, recordStart(record) + 2);
    return value ? static_cast<qint16>(*value) : qint16(0);
}

QString readPlainText(const QByteArray& bytes, int record)
{
    const std::optional<QByteArray> text = readCountedText(bytes, recordStart(record), kMaxParamBytes);
    return text ? QString::fromLocal8Bit(*text) : QString();
}

QByteArray encodeU16(quint16 value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = static_cast<char>(value & 0xFF);
    bytes[1] = static_cast<char>(value >> 8);
    return bytes;
}

QByteArray encodeCounted(const QByteArray& text)
{
    const auto length = static_cast<quint16>(qMin<qsizetype>(text.size(), 0xFFFF));
    return encodeU16(length) + text.left(length);
}

Error fileError(const QString& path, const QFileDevice& file)
{
    return Error{QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString())};
}

struct RecordValue {
    int record;
    QByteArray value;
};

// Puts a value at the start of its record, zero bytes after it. When the file
// ends inside or before the record, nothing later can be lost, so the file
// simply ends after the value.
void placeRecord(QByteArray& content, const RecordValue& entry)
{
    const qsizetype start = recordStart(entry.record);
    if (content.size() < start)
        content.append(start - content.size(), '\0');
    if (content.size() >= start + kConfigRecordSize) {
        QByteArray filled = entry.value;
        filled.append(kConfigRecordSize - filled.size(), '\0');
        content.replace(start, kConfigRecordSize, filled);
    } else {
        content.truncate(start);
        content.append(entry.value);
    }
}

// The bytes a rewrite keeps. Something in the file's place that is not a
// file (a FIFO, a device) holds nothing to keep: it is replaced like a
// damaged file, and never waited on.
Result<QByteArray> readForRewrite(const QString& path)
{
    const FileKind kind = fileKind(path);
    if (kind == FileKind::Missing || kind == FileKind::Other)
        return QByteArray();
    return readWholeFile(path);
}

// Rewrites the given records and keeps every other byte of the file. The new
// content goes to a temporary file renamed over the old one, so a crash
// never leaves half a configuration behind.
Status rewriteRecords(const QString& path, std::initializer_list<RecordValue> entries)
{
    Result<QByteArray> content = readForRewrite(path);
    if (!content)
        return content.failure();
    for (const RecordValue& entry : entries)
        placeRecord(content.value(), entry);

    return replaceFile(FileOps::system(), path, content.value());
}

Result<QByteArray> encodeDir(const QString& carmaDir)
{
    const QByteArray text = carmaDir.toLocal8Bit();
    if (text.size() > kMaxDirBytes)
        return Error{QStringLiteral("The game directory is too long for the configuration file "
                                    "(at most %1 characters).").arg(kMaxDirBytes)};
    return encodeTaggedText(text);
}

Result<QByteArray> encodeParam(const QString& param)
{
    const QByteArray text = param.toLocal8Bit();
    if (text.size() > kMaxParamBytes)
        return Error{QStringLiteral("The additional command-line parameters are too long for the "
                                    "configuration file (at most %1 characters).").arg(kMaxParamBytes)};
    return encodePlainText(text);
}

} // namespace

QByteArray encodeTaggedText(const QByteArray& text)
{
    return encodeU16(static_cast<quint16>(Tag::Text)) + encodeCounted(text);
}

QByteArray encodeTaggedInt(qint16 value)
{
    return encodeU16(static_cast<quint16>(Tag::Integer)) + encodeU16(static_cast<quint16>(value));
}

QByteArray encodePlainText(const QByteArray& text)
{
    return encodeCounted(text);
}

Settings parseConfig(const QByteArray& bytes)
{
    Settings settings;
    settings.carmaDir = readTaggedText(bytes, kDirRecord);
    settings.launchSvga = readTaggedInt(bytes, kLaunchSvgaRecord);
    settings.useDosExe = readTaggedInt(bytes, kUseDosExeRecord);
    settings.param = readPlainText(bytes, kParamRecord);
    settings.showAbout = readTaggedInt(bytes, kShowAboutRecord);
    settings.pictureEditor = readPlainText(bytes, kPictureEditorRecord);
    return settings;
}

Result<Settings> readConfig(const QString& path)
{
    const FileKind kind = fileKind(path);
    if (kind == FileKind::Missing) {
        // NewOnly: never truncate a file that appeared meanwhile.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return fileError(path, file);
        return Settings{};
    }
    // A FIFO or a device would make the start wait, or read forever: it
    // holds no settings, as a damaged file holds none.
    if (kind == FileKind::Other)
        return Settings{};
    // Only the six records mean anything; a huge damaged file is not loaded whole.
    Result<QByteArray> bytes = readFileStart(path, qint64(kRecordCount) * kConfigRecordSize);
    if (!bytes)
        return bytes.failure();
    return parseConfig(bytes.value());
}

Status writeConfigDefaults(const QString& path, const QString& carmaDir)
{
    const Result<QByteArray> dir = encodeDir(carmaDir);
    if (!dir)
        return dir.failure();
    return rewriteRecords(path, {{kDirRecord, dir.value()},
                                 {kLaunchSvgaRecord, encodeTaggedInt(0)},
                                 {kUseDosExeRecord, encodeTaggedInt(0)},
                                 {kParamRecord, encodePlainText({})},
                                 {kShowAboutRecord, encodeTaggedInt(1)}});
}

Status writeConfigDir(const QString& path, const QString& carmaDir)
{
    const Result<QByteArray> dir = encodeDir(carmaDir);
    if (!dir)
        return dir.failure();
    return rewriteRecords(path, {{kDirRecord, dir.value()}});
}

Status writeConfigSettings(const QString& path, const Settings& settings)
{
    const Result<QByteArray> param = encodeParam(settings.param);
    if (!param)
        return param.failure();
    return rewriteRecords(path, {{kLaunchSvgaRecord, encodeTaggedInt(settings.launchSvga)},
                                 {kUseDosExeRecord, encodeTaggedInt(settings.useDosExe)},
                                 {kParamRecord, param.value()},
                                 {kShowAboutRecord, encodeTaggedInt(settings.showAbout)}});
}

Status writeConfigPictureEditor(const QString& path, const QString& program)
{
    const QByteArray text = program.toLocal8Bit();
    if (text.size() > kMaxParamBytes)
        return Error{QStringLiteral("The picture editor's path is too long for the configuration file (at most %1 characters).")
                         .arg(kMaxParamBytes)};
    return rewriteRecords(path, {{kPictureEditorRecord, encodePlainText(text)}});
}

Status deleteConfig(const QString& path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        return fileError(path, file);
    return {};
}

} // namespace quill
