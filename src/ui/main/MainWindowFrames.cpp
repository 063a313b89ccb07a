// The pop-up menu's frame items: adding, renaming, removing and moving frames,
// and a new PIX file from pictures, each through the core's authoring
// functions and the one locked, backed-up rewrite.
#include "ui/main/MainWindow.h"

#include "core/exchange/FileOps.h"
#include "core/exchange/RewriteSteps.h"
#include "core/pix/FileIo.h"
#include "core/pix/PixEdit.h"
#include "core/pix/PixPack.h"
#include "core/pix/PixLayout.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/FileChooser.h"
#include "ui/common/FileLists.h"
#include "ui/common/LockWait.h"
#include "ui/common/MessageBoxes.h"
#include "ui/exchange/ImportQuestions.h"
#include "ui/main/FrameCombo.h"
#include "ui/main/OtherProgramEdit.h"
#include "ui/main/StatusStrip.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>

#include <optional>

namespace quill {

namespace {

// The frame the window showed as k, found again in the file as read under
// the lock: another program may have changed the file since it was shown.
Result<int> sameFrameAt(QByteArrayView file, int k, const QByteArray& name)
{
    const FrameIndex index = indexFrames(file);
    if (k < 0 || k >= int(index.frames.size()) || index.frames[k].name != name)
        return Error{QStringLiteral("The file was changed by another program: the frame %1 is no longer where it was. "
                                    "Nothing was changed.").arg(QString::fromLatin1(name))};
    return k;
}

// A frame name typed by the user; nothing when they give up.
std::optional<QByteArray> askFrameName(QWidget* parent, const QString& title, const QString& proposed)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FrameNameDialog"));
    dialog.setWindowTitle(title);
    dialog.setLabelText(QStringLiteral("Frame name (at most %1 characters):").arg(kMaxFrameNameLength));
    dialog.setTextValue(proposed);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().trimmed().toLatin1();
}

} // namespace

void MainWindow::buildFrameItems()
{
    m_imageOps->addSeparator()->setObjectName(QStringLiteral("FrameDashItem"));
    auto item = [this](const char* name, const QString& caption) {
        QAction* action = m_imageOps->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    connect(item("AddFrameItem", QStringLiteral("Add Frame...")), &QAction::triggered, this, &MainWindow::addFrameFromPicture);
    connect(item("RenameFrameItem", QStringLiteral("Rename Frame...")), &QAction::triggered, this, &MainWindow::renameShownFrame);
    m_removeFrameItem = item("RemoveFrameItem", QStringLiteral("Remove Frame"));
    m_moveUpItem = item("MoveFrameUpItem", QStringLiteral("Move Frame Up"));
    m_moveDownItem = item("MoveFrameDownItem", QStringLiteral("Move Frame Down"));
    connect(item("NewPixItem", QStringLiteral("New PIX File...")), &QAction::triggered, this, &MainWindow::newPixFile);
    connect(m_removeFrameItem, &QAction::triggered, this, &MainWindow::removeShownFrame);
    connect(m_moveUpItem, &QAction::triggered, this, [this] { moveShownFrame(-1); });
    connect(m_moveDownItem, &QAction::triggered, this, [this] { moveShownFrame(1); });
}

// A file keeps at least one frame; the first cannot go up, the last not down.
void MainWindow::enableFrameItems()
{
    indexFrames();
    const int count = m_document ? m_document->frameCount() : 0;
    m_removeFrameItem->setEnabled(count > 1);
    m_moveUpItem->setEnabled(m_currentFrame > 0);
    m_moveDownItem->setEnabled(m_currentFrame + 1 < count);
}

// The one rewrite of the open file; afterwards the list holds every frame
// of the file as it is now and frame `show` is on show.
bool MainWindow::rewriteOpenFile(const std::function<Result<QByteArray>(QByteArrayView file)>& make, int show)
{
    const QString path = m_document->path();
    if (!waitWhileFileBusy(this, path))
        return false;
    m_otherEdit->stop();
    Status written;
    {
        BusyCursor busy;
        written = runWholeRewrite(FileOps::system(), path, make);
    }
    if (!written) {
        showStop(this, written.error());
        return false;
    }
    m_document.reset();
    m_framesListed = true;
    if (Status fresh = refreshDocument(); !fresh)
        return reportRenderFailure(fresh.error());
    return renderEntry(std::clamp(show, 0, m_document->frameCount() - 1));
}

// A picture at its own size, named by the user, after the frame on show.
void MainWindow::addFrameFromPicture()
{
    if (!documentIsCurrent())
        return;
    ChooserSetup setup;
    setup.objectName = "AddFrameChooser";
    setup.title = QStringLiteral("Add Frame");
    setup.types = pictureFileTypes();
    setup.folder = m_state.lastExportDir;
    const QStringList chosen = chooseFiles(this, setup);
    if (chosen.isEmpty())
        return;
    const Result<QByteArray> file = readWholeFile(chosen.first());
    const Result<IndexedImage> pixels = file ? picturePixels(this, file.value(), std::nullopt, m_state.exportPalette())
                                             : Result<IndexedImage>(file.failure());
    if (!pixels) {
        if (!pixels.failure().isCancelled())
            showStop(this, pixels.error());
        return;
    }
    const Result<QByteArray> proposed = frameNameForPicture(chosen.first());
    const std::optional<QByteArray> name = askFrameName(this, QStringLiteral("Add Frame"), proposed ? QString::fromLatin1(proposed.value()) : QString());
    if (!name)
        return;
    const PixFrame frame{*name, pixels.value()};
    const int at = m_currentFrame + 1;
    const QByteArray after = m_document->location(m_currentFrame).name;
    const int shown = m_currentFrame;
    if (rewriteOpenFile([&](QByteArrayView bytes) -> Result<QByteArray> {
            const Result<int> k = sameFrameAt(bytes, shown, after);
            if (!k)
                return k.failure();
            return addFrame(bytes, frame, at);
        }, at)) {
        clearMessage();
        m_message->print(QString::fromLatin1(*name) + QStringLiteral(" added."));
    }
}

void MainWindow::renameShownFrame()
{
    if (!documentIsCurrent())
        return;
    const QByteArray old = m_document->location(m_currentFrame).name;
    const std::optional<QByteArray> name = askFrameName(this, QStringLiteral("Rename Frame"), QString::fromLatin1(old));
    // The frame's own name changes nothing, and makes no backup.
    if (!name || *name == old)
        return;
    const int k = m_currentFrame;
    if (rewriteOpenFile([&](QByteArrayView bytes) -> Result<QByteArray> {
            const Result<int> found = sameFrameAt(bytes, k, old);
            if (!found)
                return found.failure();
            return renameFrame(bytes, k, *name);
        }, k)) {
        clearMessage();
        m_message->print(QString::fromLatin1(old) + QStringLiteral(" renamed ") + QString::fromLatin1(*name) + QLatin1Char('.'));
    }
}

void MainWindow::removeShownFrame()
{
    if (!documentIsCurrent())
        return;
    const QByteArray name = m_document->location(m_currentFrame).name;
    if (askYesNo(this, QStringLiteral("Remove the frame %1 from %2?\r\rThe file's backup keeps it.")
                           .arg(QString::fromLatin1(name), QFileInfo(m_document->path()).fileName())) != Answer::Yes)
        return;
    const int k = m_currentFrame;
    if (rewriteOpenFile([&](QByteArrayView bytes) -> Result<QByteArray> {
            const Result<int> found = sameFrameAt(bytes, k, name);
            if (!found)
                return found.failure();
            return removeFrame(bytes, k);
        }, k)) {
        clearMessage();
        m_message->print(QString::fromLatin1(name) + QStringLiteral(" removed."));
    }
}

void MainWindow::moveShownFrame(int by)
{
    if (!documentIsCurrent())
        return;
    const QByteArray name = m_document->location(m_currentFrame).name;
    const int k = m_currentFrame;
    const int to = k + by;
    if (to < 0 || to >= m_document->frameCount())
        return;
    if (rewriteOpenFile([&](QByteArrayView bytes) -> Result<QByteArray> {
            const Result<int> found = sameFrameAt(bytes, k, name);
            if (!found)
                return found.failure();
            return moveFrame(bytes, k, to);
        }, to)) {
        clearMessage();
        m_message->print(QStringLiteral("%1 moved to place %2.").arg(QString::fromLatin1(name)).arg(to + 1));
    }
}

// Pictures in, a new file out, each frame named after its picture; an
// existing file is replaced only on the user's word, and then as every
// change is, its old content kept as the backup.
void MainWindow::newPixFile()
{
    ChooserSetup pictures;
    pictures.objectName = "NewPixPictureChooser";
    pictures.title = QStringLiteral("New PIX File: pictures");
    pictures.types = pictureFileTypes();
    pictures.folder = m_state.lastExportDir;
    pictures.several = true;
    const QStringList chosen = chooseFiles(this, pictures);
    if (chosen.isEmpty())
        return;
    QList<PixFrame> frames;
    for (const QString& path : chosen) {
        const Result<QByteArray> name = frameNameForPicture(path);
        const Result<QByteArray> file = name ? readWholeFile(path) : Result<QByteArray>(name.failure());
        const Result<IndexedImage> pixels = file ? picturePixels(this, file.value(), std::nullopt, m_state.exportPalette())
                                                 : Result<IndexedImage>(file.failure());
        if (!pixels) {
            if (!pixels.failure().isCancelled())
                showStop(this, QDir::toNativeSeparators(path) + QStringLiteral("\r\r") + pixels.error());
            return;
        }
        frames.append({name.value(), pixels.value()});
    }
    const Result<QByteArray> packed = packFrames(frames);
    if (!packed) {
        showStop(this, packed.error());
        return;
    }
    ChooserSetup target;
    target.objectName = "NewPixChooser";
    target.title = QStringLiteral("New PIX File");
    // The game's own files are named in capitals; a bare name gets ".PIX".
    target.types = {{QStringLiteral("PIX files (*.pix)"), {QStringLiteral("*.PIX")}}};
    target.folder = m_folderList->path();
    target.name = QStringLiteral("NEW.PIX");
    target.existing = false;
    const QStringList out = chooseFiles(this, target);
    if (out.isEmpty())
        return;
    const QFileInfo info(out.first());
    const bool exists = info.exists() || info.isSymLink();
    if (exists && askYesNo(this, QStringLiteral("%1 exists already.\r\rReplace it? Its old content is kept as its backup.")
                                     .arg(QDir::toNativeSeparators(out.first()))) != Answer::Yes)
        return;
    if (exists && !waitWhileFileBusy(this, out.first()))
        return;
    const Status written = exists ? runWholeRewrite(FileOps::system(), out.first(), [&](QByteArrayView) { return packed; })
                                  : writeNewFileAtomically(out.first(), packed.value());
    if (!written) {
        showStop(this, written.error());
        return;
    }
    // The list shows the new file before it is picked from it.
    m_fileList->refresh();
    openPixFile(out.first());
}

} // namespace quill
