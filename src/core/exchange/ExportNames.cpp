#include "core/exchange/ExportNames.h"

#include <QFile>

namespace quill {

namespace {

// What a name takes of the file system's limit: Windows counts it in UTF-16
// units, a POSIX system in the bytes of its file name encoding.
qsizetype bytesOnDisk(const QString& name)
{
#ifdef Q_OS_WIN
    return name.size();
#else
    return QFile::encodeName(name).size();
#endif
}

bool isForbidden(QChar c)
{
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    return c.unicode() < 32 || c.unicode() == 127 || forbidden.contains(c);
}

// The last four characters are an extension when they hold a dot.
bool hasExtension(const QString& name)
{
    return name.size() >= 4 && name.right(4).contains(QLatin1Char('.'));
}

QString tidy(QString name)
{
    name.removeIf(isForbidden);
    name = name.trimmed();
    // Windows drops trailing dots, which would let two names meet on disk.
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name;
}

// The name less its extension, or the whole name when it has none.
QString stem(const QString& name, const QString& fallback)
{
    if (!hasExtension(name))
        return name;
    const QString result = tidy(name.left(name.size() - 4));
    return result.isEmpty() ? fallback : result;
}

// `stem` + `suffix` + `extension`, the stem cut short as far as needed for
// the name to fit kMaxExportNameBytes on disk.
QString fitted(QString stem, const QString& suffix, const QString& extension)
{
    const QString tail = suffix + extension;
    while (stem.size() > 1 && bytesOnDisk(stem + tail) > kMaxExportNameBytes)
        stem.chop(stem.at(stem.size() - 1).isLowSurrogate() && stem.size() > 2 ? 2 : 1);
    // A cut may leave what the tidying removes at the end of a name.
    const QString tidied = tidy(stem);
    return (tidied.isEmpty() ? stem : tidied) + tail;
}

} // namespace

QString safeFileName(const QByteArray& frameName, const QString& fallback)
{
    QString name = QString::fromLatin1(frameName);
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = tidy(name.mid(slash + 1));
    return name.isEmpty() ? fallback : name;
}

QString defaultExportName(const QByteArray& frameName, const QString& extension)
{
    const QString name = safeFileName(frameName, QStringLiteral("FRAME"));
    const QString lastFour = name.right(4);
    const bool upper = !hasExtension(name) || lastFour == lastFour.toUpper();
    return fitted(stem(name, QStringLiteral("FRAME")), {}, QLatin1Char('.') + (upper ? extension.toUpper() : extension.toLower()));
}

QString SetExportNamer::nameFor(const QByteArray& frameName, int frameNumber)
{
    const QString fallback = QStringLiteral("FRAME%1").arg(frameNumber);
    const QString base = stem(safeFileName(frameName, fallback), fallback);
    const QString extension = QLatin1Char('.') + m_extension;
    QString candidate = fitted(base, {}, extension);
    for (int n = 2; m_used.contains(candidate.toUpper()); ++n)
        candidate = fitted(base, QStringLiteral(" (%1)").arg(n), extension);
    m_used.insert(candidate.toUpper());
    return candidate;
}

} // namespace quill
