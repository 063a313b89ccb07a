#include "app/CliCodecs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>

#include <dlfcn.h>
#include <unistd.h>

namespace quill {

namespace {

struct LoadedCodecs {
    const PictureCodecs* codecs = nullptr;
    QString problem; // why there are none: "<path> is missing", ...
};

// Only the program's own place decides which code is loaded: no variable of
// the environment, no working folder, no search path.
QString ownFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || size_t(length) >= sizeof path)
        return {};
    return QFileInfo(QString::fromLocal8Bit(path, qsizetype(length))).absolutePath();
}

LoadedCodecs load()
{
    const QString folder = ownFolder();
    if (folder.isEmpty())
        return {nullptr, QStringLiteral("the program cannot tell its own folder to find its codecs module in")};
    const QString path = QDir::cleanPath(folder + QStringLiteral("/" QUILLMARK_CODECS_FROM_BIN "/" QUILLMARK_CODECS_FILE));
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        return {nullptr, QStringLiteral("%1 is missing").arg(shown)};
    // Never closed: the codecs' functions stay in use until the program ends.
    void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return {nullptr, QStringLiteral("%1 cannot be loaded: %2").arg(shown, QString::fromLocal8Bit(::dlerror()))};
    const auto entry = reinterpret_cast<PictureCodecsEntry>(::dlsym(module, kPictureCodecsEntry));
    if (!entry)
        return {nullptr, QStringLiteral("%1 is not a codecs module of quillmark-cli").arg(shown)};
    const PictureCodecs* codecs = entry(pictureCodecsBuildStamp().constData());
    if (!codecs)
        return {nullptr, QStringLiteral("%1 comes from another build of quillmark-cli").arg(shown)};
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
