// The Windows side of CliCodecsLoad.cpp: the same one place, the program's
// own folder, through the system's loader.

#include "app/CliCodecs.h"

#include <QDir>
#include <QFileInfo>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

namespace quill {

namespace {

struct LoadedCodecs {
    const PictureCodecs* codecs = nullptr;
    QString problem; // why there are none: "<path> is missing", ...
};

// The folder of a module of this process (the program itself for none).
QString folderOfModule(const wchar_t* name)
{
    const HMODULE module = name ? ::GetModuleHandleW(name) : nullptr;
    if (name && !module)
        return {};
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(module, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
            return QFileInfo(QString::fromWCharArray(path.data(), int(length))).absolutePath();
        path.resize(path.size() * 2);
    }
}

QString lastErrorText()
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, ::GetLastError(), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const QString words = length ? QString::fromWCharArray(text, int(length)).trimmed() : QStringLiteral("unknown failure");
    if (text)
        ::LocalFree(text);
    return words;
}

LoadedCodecs load()
{
    const QString folder = folderOfModule(nullptr);
    if (folder.isEmpty())
        return {nullptr, QStringLiteral("the program cannot tell its own folder to find its codecs module in")};
    const QString path = QDir::cleanPath(folder + QStringLiteral("/" QUILLMARK_CODECS_FROM_BIN "/" QUILLMARK_CODECS_FILE));
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        return {nullptr, QStringLiteral("%1 is missing").arg(shown)};
    // The module's own folder first for the DLLs it needs (Qt Gui), then the
    // folder of the Qt Core this program runs on (the same build of Qt,
    // wherever the system found it), then the system's; never the working
    // folder. Never freed: the codecs' functions stay in use until the
    // program ends.
    const QString qt = folderOfModule(L"Qt6Core.dll");
    if (!qt.isEmpty())
        static_cast<void>(::AddDllDirectory(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(qt).utf16())));
    const HMODULE module = ::LoadLibraryExW(reinterpret_cast<const wchar_t*>(shown.utf16()), nullptr,
                                            LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module)
        return {nullptr, QStringLiteral("%1 cannot be loaded: %2").arg(shown, lastErrorText())};
    const auto entry = reinterpret_cast<PictureCodecsEntry>(reinterpret_cast<void*>(::GetProcAddress(module, kPictureCodecsEntry)));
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
