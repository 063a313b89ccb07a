// The parts of FileTrust.h that stand on factsAt and factsOf alone, the same
// on every system.
#include "core/pix/FileTrust.h"

namespace quill {

QString wordsForFacts(const FileFacts& facts)
{
    switch (facts.kind) {
    case FileFacts::Kind::Link:
        return QStringLiteral("a link");
    case FileFacts::Kind::Folder:
        return QStringLiteral("a folder");
    case FileFacts::Kind::File:
        // A count above 1 means the same content also goes by another name, so a change made in
        // place would show there too.
        return facts.names > 1 ? QStringLiteral("a file with other names as well") : QStringLiteral("a file");
    case FileFacts::Kind::Device:
        return QStringLiteral("a device");
    case FileFacts::Kind::Pipe:
        return QStringLiteral("a pipe (FIFO)");
    case FileFacts::Kind::Socket:
        return QStringLiteral("a socket");
    }
    // The switch has no default, so this is reached only by a value outside the enum.
    return QStringLiteral("not a file");
}

bool stillNamed(const FileHandle& file, const QString& path)
{
    const std::optional<FileFacts> open = factsOf(file);
    const std::optional<FileFacts> named = factsAt(path);
    // The name is looked at without following a link, so a link put in the file's place fails
    // isFile() even when it points back to the open file. Facts missing on either side count as
    // no.
    return open && named && named->isFile() && open->sameFileAs(*named);
}

std::optional<FolderVerdicts::Place> FolderVerdicts::find(const QString& folder)
{
    const std::lock_guard<std::mutex> hold(m_guard);
    const auto known = m_places.find(folder);
    if (known == m_places.end())
        return std::nullopt;
    // Handed out as a copy, made while the lock is held, so the caller can use it while other
    // threads add folders.
    return known->second;
}

void FolderVerdicts::remember(const QString& folder, const Place& place)
{
    const std::lock_guard<std::mutex> hold(m_guard);
    // emplace keeps an entry already there: when two threads walk the same folder at once, the
    // first answer stays.
    m_places.emplace(folder, place);
}

} // namespace quill
