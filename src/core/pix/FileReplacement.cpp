#include "core/pix/FileReplacement.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace quill {

FileReplacement::FileReplacement(QString target) : m_target(std::move(target)) {}

FileReplacement::~FileReplacement()
{
    if (m_committed || m_file.fileName().isEmpty())
        return;
    m_file.close();
    m_file.remove();
}

Status FileReplacement::failure(const QString& why) const
{
    return Error{QStringLiteral("Cannot write %1: %2").arg(m_target, why)};
}

Status FileReplacement::open()
{
    constexpr QIODevice::OpenMode kMode = QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered;
    m_file.setFileName(m_target);
    if (m_file.open(kMode))
        return {};
    if (!m_file.exists()) {
        const QString why = m_file.errorString();
        m_file.setFileName(QString());
        return failure(why);
    }
    m_temporary = true;
    // The same pattern of name as every other temporary file of the program,
    // so the clean-up of leftovers knows it.
    const QFileInfo target(m_target);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const quint32 tag = QRandomGenerator::global()->generate();
        m_file.setFileName(QStringLiteral("%1/.%2.%3.tmp").arg(target.absolutePath(), target.fileName()).arg(tag, 8, 16, QLatin1Char('0')));
        if (m_file.open(kMode))
            return {};
        if (m_file.error() != QFileDevice::OpenError || !m_file.exists())
            break;
    }
    const QString why = m_file.errorString();
    m_file.setFileName(QString());
    return failure(why);
}

Status FileReplacement::commit()
{
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return failure(m_file.errorString());
    if (!m_temporary) {
        m_committed = true;
        return {};
    }
    std::error_code error;
    std::filesystem::rename(m_file.fileName().toStdU16String(), m_target.toStdU16String(), error);
    if (error)
        return failure(QString::fromStdString(error.message()));
    m_committed = true;
    return {};
}

} // namespace quill
