#pragma once

#include "core/exchange/ExternalEdit.h"
#include "core/pix/Palette.h"
#include "core/pix/Result.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <optional>

class QWidget;

namespace quill {

// "Edit in Other Program...": one frame out in a paint program, taken back
// each time that program saves it. Saves are seen through the file and its
// folder (a save to a temporary name renamed over the picture replaces the
// file the watch was on), and taken once the file has stopped changing.
class OtherProgramEdit : public QObject {
    Q_OBJECT
public:
    // `window` owns the questions and refusals.
    explicit OtherProgramEdit(QWidget* window);

    bool active() const { return m_edit.has_value(); }
    // The edit under way; only while active.
    const ExternalEdit& edit() const { return *m_edit; }

    // Writes the frame out and opens it with `program` (the desktop's own
    // program for PNG files when empty). Whatever edit was under way stops first.
    Status start(const QString& pixPath, int frame, const Palette& game, const QString& program);
    void stop();

    // How long a saved file must stay as it is before it is read.
    void setSettleTime(int ms) { m_settle.setInterval(ms); }

signals:
    // The frame holds the picture now (a frame whose size changed included).
    void frameWritten(int frame);

private:
    void noticeChange();
    void checkSettled();
    void takeBack();
    void settle(EditResult result);
    bool askAndCommit(EditResult& result);
    void watchFile();

    QWidget* m_window;
    Palette m_game;
    std::optional<ExternalEdit> m_edit;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    FileStamp m_seen;     // the work file when last looked at while settling
    bool m_busy = false;  // a take-back (and its questions) is under way
};

} // namespace quill
