#include "ui/main/DocumentHolder.h"

#include <QFileInfo>

namespace quill {

DocumentHolder::DocumentHolder(QObject* parent) : QObject(parent)
{
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &DocumentHolder::noticeChange);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &DocumentHolder::noticeChange);
}

void DocumentHolder::hold(PixDocumentPtr document)
{
    m_document = std::move(document);
    if (m_document)
        m_identity = m_document->identity();
    watchPath(m_document ? m_document->path() : QString());
}

void DocumentHolder::holdUnreadable(const QString& path)
{
    m_document.reset();
    m_identity = FileIdentity::of(path);
    watchPath(path);
}

bool DocumentHolder::catchUp()
{
    if (m_path.isEmpty() || m_announced || FileIdentity::of(m_path) == m_identity)
        return false;
    m_announced = true;
    emit changedOnDisk();
    return true;
}

void DocumentHolder::watchPath(const QString& path)
{
    m_announced = false;
    if (path != m_path)
        unwatch();
    m_path = path;
    if (!m_path.isEmpty())
        watch();
}

// The folder is watched as well: a rewrite replaces the file by a rename,
// which ends the watch on the old one, and the folder tells of the new.
void DocumentHolder::watch()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
    if (!m_watcher.files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher.addPath(m_path);
}

void DocumentHolder::unwatch()
{
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
}

// Every change in the folder wakes this (the backups beside the file among
// them); only a change to the file itself is announced.
void DocumentHolder::noticeChange()
{
    if (m_path.isEmpty())
        return;
    watch();
    catchUp();
}

} // namespace quill
