#include "app/CliCodecs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>

namespace quill {

namespace {

struct LoadedCodecs {
    const PictureCodecs* codecs = nullptr;
    QString problem; // why there are none: "<path> is missing", ...
};

// Only the program's own place decides which code is loaded: no variable of
// the environment, no working folder, no plugin path.
LoadedCodecs load()
{
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (folder.isEmpty())
        return {nullptr, QStringLiteral("the program cannot tell its own folder to find its codecs module in")};
    const QString path = QDir::cleanPath(folder + QStringLiteral("/" QUILLMARK_CODECS_FROM_BIN "/" QUILLMARK_CODECS_FILE));
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        return {nullptr, QStringLiteral("%1 is missing").arg(shown)};
    // The plugin's metadata is read from the file before any of its code
    // runs, so neither a foreign plugin nor one of another version is
    // started. Never unloaded (a loader's end leaves its plugin loaded): the
    // codecs stay in use until the program ends.
    QPluginLoader loader(path);
    const QString iid = loader.metaData().value(QStringLiteral("IID")).toString();
    if (!iid.startsWith(QLatin1String(QUILLMARK_PICTURE_CODECS_FAMILY)))
        return {nullptr, QStringLiteral("%1 is not a codecs module of quillmark-cli").arg(shown)};
    if (iid != QLatin1String(QUILLMARK_PICTURE_CODECS_IID))
        return {nullptr, QStringLiteral("%1 comes from another build of quillmark-cli").arg(shown)};
    if (!loader.load())
        return {nullptr, QStringLiteral("%1 cannot be loaded: %2").arg(shown, loader.errorString())};
    const PictureCodecs* codecs = qobject_cast<PictureCodecs*>(loader.instance());
    if (!codecs)
        return {nullptr, QStringLiteral("%1 is not a codecs module of quillmark-cli").arg(shown)};
    return {codecs, {}};
}

} // namespace

Result<const PictureCodecs*> pictureCodecs(const QString& purpose)
{
    static const LoadedCodecs loaded = load();
    if (!loaded.codecs)
        return Error{QStringLiteral("cannot %1: %2").arg(purpose, loaded.problem)};
    return loaded.codecs;
}

} // namespace quill
