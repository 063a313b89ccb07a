#include "ui/main/OtherProgramEdit.h"

#include "images/LinkedCodecs.h"
#include "ui/common/MessageBoxes.h"
#include "ui/exchange/ImportQuestions.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace quill {

namespace {

// Long enough for a paint program's save to be over, short enough to feel at once.
constexpr int kSettleMs = 400;

Status openWith(const QString& program, const QString& picture)
{
    if (program.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(picture)))
            return Error{QStringLiteral("No program opens PNG pictures on this desktop. Choose a picture editor in Options.")};
        return {};
    }
    if (!QProcess::startDetached(program, {picture}))
        return Error{QStringLiteral("The picture editor %1 could not be started. Choose another in Options.").arg(QDir::toNativeSeparators(program))};
    return {};
}

} // namespace

OtherProgramEdit::OtherProgramEdit(QWidget* window) : QObject(window), m_window(window)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &OtherProgramEdit::checkSettled);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &OtherProgramEdit::noticeChange);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &OtherProgramEdit::noticeChange);
}

Status OtherProgramEdit::start(const QString& pixPath, int frame, const Palette& game, const QString& program)
{
    stop();
    Result<ExternalEdit> begun = beginExternalEdit(pixPath, frame, game, linkedPictureCodecs());
    if (!begun)
        return begun.failure();
    m_game = game;
    m_edit = std::move(begun).value();
    m_seen = m_edit->taken;
    watchFile();
    if (Status opened = openWith(program, m_edit->workFile); !opened) {
        stop();
        return opened;
    }
    return {};
}

void OtherProgramEdit::stop()
{
    m_settle.stop();
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_edit.reset();
}

// A rename over the picture leaves the watch on a file that is gone: the
// new one is watched again, and the folder tells of its arrival.
void OtherProgramEdit::watchFile()
{
    const QString folder = QFileInfo(m_edit->workFile).absolutePath();
    if (!m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
    if (!m_watcher.files().contains(m_edit->workFile) && QFileInfo::exists(m_edit->workFile))
        m_watcher.addPath(m_edit->workFile);
}

void OtherProgramEdit::noticeChange()
{
    if (!m_edit)
        return;
    watchFile();
    m_seen = FileStamp::of(m_edit->workFile);
    m_settle.start();
}

// Read only once the file has stayed as it was for a whole wait, and only
// when it is not the file as last taken.
void OtherProgramEdit::checkSettled()
{
    if (!m_edit)
        return;
    if (m_busy) {
        m_settle.start();
        return;
    }
    const FileStamp now = FileStamp::of(m_edit->workFile);
    if (!now.exists())
        return;
    if (!hasSettled(m_edit->workFile, m_seen)) {
        m_seen = now;
        m_settle.start();
        return;
    }
    if (now != m_edit->taken)
        takeBack();
}

void OtherProgramEdit::takeBack()
{
    m_busy = true;
    const FileStamp read = m_seen;
    const ImportChoice choice{ColourChoice::Match, Dithering::None};
    settle(takeBackExternalEdit(*m_edit, m_game, choice, linkedPictureCodecs()));
    m_busy = false;
    if (!m_edit)
        return;
    // Whatever the answer, that save has had its turn; a later one has its own.
    m_edit->taken = read;
    if (FileStamp::of(m_edit->workFile) != read)
        noticeChange();
}

void OtherProgramEdit::settle(EditResult result)
{
    while (m_edit && askAndCommit(result)) {
    }
    if (m_edit && result.outcome == EditOutcome::Done) {
        acceptTakenBack(*m_edit, result);
        emit frameWritten(result.frame);
    }
}

// One step: true when a question was answered and the result is a new one to settle.
bool OtherProgramEdit::askAndCommit(EditResult& result)
{
    const ExternalEdit& edit = *m_edit;
    const QString frame = QString::fromLatin1(edit.frameName);
    switch (result.outcome) {
    case EditOutcome::Done:
    case EditOutcome::Unchanged:
        return false;
    case EditOutcome::Refused:
        showStop(m_window, QStringLiteral("The picture was not taken back into %1:\r\r%2").arg(frame, result.reason));
        return false;
    case EditOutcome::NeedsSize:
        if (!askToResize(m_window, result.plan.pictureSize, QSize(edit.baseline.width, edit.baseline.height)))
            return false;
        result = takeBackExternalEdit(edit, m_game, ImportChoice{ColourChoice::Match, Dithering::None}, linkedPictureCodecs(),
                                      EditSize::Picture);
        return true;
    case EditOutcome::NeedsColours: {
        const Result<IndexedImage> pixels = askToMatch(m_window, result.plan, QString());
        if (!pixels)
            return false;
        result = commitExternalEdit(edit, pixels.value());
        return true;
    }
    case EditOutcome::ChangedMeanwhile:
        if (askYesNo(m_window, result.reason + QStringLiteral("\r\rWrite the edited picture over it?")) != Answer::Yes)
            return false;
        result = commitExternalEdit(edit, result.pixels, Meanwhile::Overwrite);
        return true;
    }
    return false;
}

} // namespace quill
