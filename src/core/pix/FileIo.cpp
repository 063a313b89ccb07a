#include "core/pix/FileIo.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace quill {

namespace {

Error writeError(const QString& path, const QString& why)
{
    return Error{QStringLiteral("Cannot write %1: %2").arg(path, why)};
}

Status writeSynced(const QString& path, QByteArrayView bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return writeError(path, file.errorString());
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.commit())
        return writeError(path, file.errorString());
    return {};
}

// A plain QFile (not QTemporaryFile) so the new file gets the permissions any
// other program's output would get under the user's umask.
Status writeUnsynced(const QString& path, QByteArrayView bytes)
{
    const QFileInfo target(path);
    QFile file;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const quint32 tag = QRandomGenerator::global()->generate();
        file.setFileName(QStringLiteral("%1/.%2.%3.tmp").arg(target.absolutePath(), target.fileName()).arg(tag, 8, 16, QLatin1Char('0')));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
    }
    if (!file.isOpen())
        return writeError(path, file.errorString());
    const bool written = file.write(bytes.data(), bytes.size()) == bytes.size() && file.flush();
    const QString why = file.errorString();
    file.close();
    std::error_code error;
    if (written)
        std::filesystem::rename(file.fileName().toStdU16String(), path.toStdU16String(), error);
    if (!written || error) {
        QFile::remove(file.fileName());
        return writeError(path, written ? QString::fromStdString(error.message()) : why);
    }
    return {};
}

} // namespace

Result<QByteArray> readWholeFile(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("Cannot open %1: %2").arg(path, file.errorString())};
    if (file.size() > maxBytes)
        return Error{QStringLiteral("Cannot read %1: at %2 bytes it is larger than the %3 bytes a texture file can be.")
                         .arg(path).arg(file.size()).arg(maxBytes)};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Error{QStringLiteral("Cannot read %1: %2").arg(path, file.errorString())};
    return bytes;
}

Result<FileBytes> FileBytes::open(const QString& path)
{
    FileBytes result;
    result.m_file = std::make_unique<QFile>(path);
    if (result.m_file->open(QIODevice::ReadOnly) && result.m_file->size() > 0) {
        if (const uchar* data = result.m_file->map(0, result.m_file->size())) {
            result.m_mapped = reinterpret_cast<const char*>(data);
            result.m_size = qsizetype(result.m_file->size());
            return result;
        }
    }
    result.m_file.reset();
    Result<QByteArray> read = readWholeFile(path);
    if (!read)
        return Error{read.error()};
    result.m_read = std::move(read).value();
    return result;
}

Status writeFileAtomically(const QString& path, QByteArrayView bytes, Durability durability)
{
    return durability == Durability::Synced ? writeSynced(path, bytes) : writeUnsynced(path, bytes);
}

} // namespace quill
