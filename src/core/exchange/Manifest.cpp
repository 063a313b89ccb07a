/*
 * Turns a list of exported frames into JSON text and back. encodeManifest writes what it is given
 * without checking it; decodeManifest tests format, version and frame array in that order, then
 * passes the entries to decodeFrame and stops at the first one refused, so a caller gets a whole
 * manifest or an error. The key strings are spelled out on both sides and have to stay the same in
 * both. pixelChecksum supplies the hash text that a frame entry carries.
 */
#include "core/exchange/Manifest.h"

#include "core/pix/PixLayout.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace quill {

namespace {

const QString kFormatName = QStringLiteral("quillmark frame set");

// Has to be asked before toLatin1, which puts a substitute for characters above 0xFF and so would
// change a name silently.
bool isLatin1(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
}

// A name that stays inside the folder it is looked up in.
bool isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Both separators are refused on every platform, so "a/b.png" and "a\b.png" fail alike
    // wherever the manifest is read.
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0; });
}

QJsonObject encodeFrame(const ManifestFrame& frame)
{
    return QJsonObject{
        {QStringLiteral("index"), frame.index},
        {QStringLiteral("name"), QString::fromLatin1(frame.name)},
        {QStringLiteral("width"), frame.width},
        {QStringLiteral("height"), frame.height},
        {QStringLiteral("file"), frame.file},
        {QStringLiteral("sha1"), QString::fromLatin1(frame.checksum)},
    };
}

Result<ManifestFrame> decodeFrame(const QJsonValue& value, qsizetype position)
{
    // Entries are counted from 0 in the array but from 1 in the message: position 0 is reported as
    // entry 1.
    auto refuse = [&](const QString& why) {
        return Error{QStringLiteral("The manifest's frame entry %1 %2.").arg(position + 1).arg(why)};
    };
    if (!value.isObject())
        return refuse(QStringLiteral("is not an object"));
    const QJsonObject object = value.toObject();
    ManifestFrame frame;
    // The default of -1 stands for a number that is missing, of another type or not whole (2.5),
    // and the range checks below then refuse it. A width or height of 0 passes.
    frame.index = object.value(QStringLiteral("index")).toInt(-1);
    frame.width = object.value(QStringLiteral("width")).toInt(-1);
    frame.height = object.value(QStringLiteral("height")).toInt(-1);
    const QString name = object.value(QStringLiteral("name")).toString();
    frame.file = object.value(QStringLiteral("file")).toString();
    // A missing checksum is not refused here; it becomes an empty one.
    frame.checksum = object.value(QStringLiteral("sha1")).toString().toLatin1();
    if (frame.index < 0 || frame.index >= kMaxFrames)
        return refuse(QStringLiteral("has no frame number"));
    if (frame.width < 0 || frame.width > kMaxDimension || frame.height < 0 || frame.height > kMaxDimension)
        return refuse(QStringLiteral("has no frame size"));
    // The type is tested on the value itself because toString gives an empty string for a missing
    // name too, while a name that is present but empty is accepted.
    if (!object.value(QStringLiteral("name")).isString() || !isLatin1(name))
        return refuse(QStringLiteral("has no frame name a PIX file can hold"));
    if (!isPlainFileName(frame.file))
        return refuse(QStringLiteral("names \"%1\", which is not a file name inside its folder").arg(frame.file));
    frame.name = name.toLatin1();
    return frame;
}

} // namespace

QByteArray pixelChecksum(QByteArrayView pixels)
{
    return QCryptographicHash::hash(pixels, QCryptographicHash::Sha1).toHex();
}

QByteArray encodeManifest(const Manifest& manifest)
{
    QJsonArray frames;
    for (const ManifestFrame& frame : manifest.frames)
        frames.append(encodeFrame(frame));
    const QJsonObject root{
        {QStringLiteral("format"), kFormatName},
        {QStringLiteral("version"), kManifestVersion},
        {QStringLiteral("pix"), manifest.pixFile},
        {QStringLiteral("colours"), manifest.colours},
        {QStringLiteral("frames"), frames},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Result<Manifest> decodeManifest(QByteArrayView json)
{
    QJsonParseError parseError;
    // fromRawData wraps the caller's bytes without copying them, so they must stay valid while the
    // parser runs.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), json.size()), &parseError);
    if (document.isNull())
        return Error{QStringLiteral("The manifest is not readable JSON: %1 at byte %2.").arg(parseError.errorString()).arg(parseError.offset)};
    // A document whose top level is an array gives an empty object here, and the format check then
    // refuses it.
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != kFormatName)
        return Error{QStringLiteral("The manifest was not written by quillmark.")};
    // A missing version reads as 0, which differs from kManifestVersion and is refused like any
    // other version.
    if (const int version = root.value(QStringLiteral("version")).toInt(0); version != kManifestVersion)
        return Error{QStringLiteral("The manifest has version %1; this program reads version %2.").arg(version).arg(kManifestVersion)};
    if (!root.value(QStringLiteral("frames")).isArray())
        return Error{QStringLiteral("The manifest lists no frames.")};

    Manifest manifest;
    manifest.pixFile = root.value(QStringLiteral("pix")).toString();
    manifest.colours = root.value(QStringLiteral("colours")).toString();
    const QJsonArray frames = root.value(QStringLiteral("frames")).toArray();
    for (qsizetype k = 0; k < frames.size(); ++k) {
        Result<ManifestFrame> frame = decodeFrame(frames.at(k), k);
        if (!frame)
            return frame.failure();
        manifest.frames.append(std::move(frame).value());
    }
    return manifest;
}

} // namespace quill
