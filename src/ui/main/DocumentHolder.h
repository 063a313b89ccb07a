#pragma once

#include "core/pix/PixDocument.h"

#include <QFileSystemWatcher>
#include <QObject>

namespace quill {

// The window's open file. It watches the file on disk and announces a change
// by another program (or by a rewrite of our own) once, so the views that
// show the file read it again in one place instead of asking before every
// action. Reads like the document pointer it holds.
class DocumentHolder : public QObject {
    Q_OBJECT
public:
    explicit DocumentHolder(QObject* parent = nullptr);

    const PixDocumentPtr& get() const { return m_document; }
    operator const PixDocumentPtr&() const { return m_document; }
    const PixDocument* operator->() const { return m_document.get(); }
    const PixDocument& operator*() const { return *m_document; }
    explicit operator bool() const { return m_document != nullptr; }

    // Holds `document` and watches its file; null lets go of both.
    void hold(PixDocumentPtr document);
    void reset() { hold(nullptr); }
    // No document, yet the file at `path` (which failed to open) is still
    // watched: the save that mends it is announced like any change.
    void holdUnreadable(const QString& path);

    // For an action about to work on the file as it is now: a change the
    // watcher has not told of yet (its news comes through the event queue)
    // is announced at once. False when the file is as the document holds it.
    bool catchUp();

signals:
    // The file on disk is no longer the one held. Sent once per change; the
    // receiver reads the file again (and hands the new document to hold()).
    void changedOnDisk();

private:
    void noticeChange();
    void watch();
    void unwatch();

    void watchPath(const QString& path);

    PixDocumentPtr m_document;
    QString m_path;          // watched, with or without a document
    FileIdentity m_identity; // the file as last read
    QFileSystemWatcher m_watcher;
    bool m_announced = false;
};

} // namespace quill
