// Drag and drop on the main window: a PIX file dropped anywhere opens it, a
// picture dropped on the view goes into the frame on show, and the frame
// on show dragged out of the view is an indexed PNG for other programs.
#include "ui/common/LockWait.h"
#include "ui/main/MainWindow.h"

#include "core/exchange/ExternalEdit.h"
#include "core/exchange/FileOps.h"
#include "core/exchange/PixRewrite.h"
#include "core/exchange/RewriteSteps.h"
#include "core/pix/FileIo.h"
#include "core/pix/PixEdit.h"
#include "images/LinkedCodecs.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/PictureBox.h"
#include "ui/exchange/ImportQuestions.h"
#include "ui/main/ImageView.h"
#include "ui/main/OtherProgramEdit.h"
#include "ui/main/StatusStrip.h"

#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

namespace quill {

namespace {

// The first local file of a drop whose name ends in one of `suffixes`, in any case.
QString droppedFile(const QMimeData* data, std::initializer_list<const char*> suffixes)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        for (const char* suffix : suffixes) {
            if (path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive) && QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

QString droppedPix(const QMimeData* data)
{
    return droppedFile(data, {".pix"});
}

QString droppedPicture(const QMimeData* data)
{
    return droppedFile(data, {".bmp", ".png"});
}

} // namespace

bool MainWindow::overView(const QPointF& position) const
{
    return m_view->rect().contains(m_view->mapFrom(this, position.toPoint()));
}

// A picture only over the view, and only while a file is open to take it.
bool MainWindow::takesDrop(const QMimeData* dropped, const QPointF& position) const
{
    if (!droppedPix(dropped).isEmpty())
        return true;
    return m_exportButton->isEnabled() && !droppedPicture(dropped).isEmpty() && overView(position);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedPix(event->mimeData()).isEmpty() || (m_exportButton->isEnabled() && !droppedPicture(event->mimeData()).isEmpty()))
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (takesDrop(event->mimeData(), event->position()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (!takesDrop(event->mimeData(), event->position()))
        return;
    event->acceptProposedAction();
    if (const QString pix = droppedPix(event->mimeData()); !pix.isEmpty()) {
        openPixFile(pix);
        return;
    }
    importDroppedPicture(droppedPicture(event->mimeData()));
}

// By the Import window's rules and questions: agreeing colours at once, other
// colours or another size on the user's word.
void MainWindow::importDroppedPicture(const QString& path)
{
    if (!documentIsCurrent())
        return;
    const int k = m_currentFrame;
    const FrameLocation frame = m_document->location(k);
    const Result<QByteArray> file = readWholeFile(path);
    bool resized = false;
    const Result<IndexedImage> pixels = file ? picturePixels(this, file.value(), QSize(frame.rowLength, frame.height), m_state.exportPalette(), &resized)
                                             : Result<IndexedImage>(file.failure());
    if (!pixels) {
        if (!pixels.failure().isCancelled())
            showStop(this, pixels.error());
        return;
    }
    if (!waitWhileFileBusy(this, m_document->path()))
        return;
    m_otherEdit->stop();
    Status written;
    {
        BusyCursor busy;
        written = resized ? runWholeRewrite(FileOps::system(), m_document->path(),
                                            [&](QByteArrayView bytes) { return replaceFrame(bytes, k, pixels.value()); })
                          : rewriteFramePixels(m_document->path(), k, pixels.value());
    }
    if (!written) {
        showStop(this, written.error());
        return;
    }
    m_document.reset();
    renderEntry(k);
    clearMessage();
    m_message->print(QFileInfo(path).fileName() + QStringLiteral(" imported into ") + QString::fromLatin1(frame.name));
}

// The PNG goes into the user's private work folder, under a name of its own
// beside the pictures out for editing, so a drop into a file manager copies
// a file that says what it is.
void MainWindow::dragFrameOut()
{
    if (!m_exportButton->isEnabled() || !documentIsCurrent())
        return;
    const Result<IndexedImage> pixels = m_document->frame(m_currentFrame);
    if (!pixels || pixels->isNull())
        return;
    const Result<QByteArray> png = linkedPictureCodecs().encodeIndexedPng(pixels.value(), m_state.exportPalette().colourTable(), std::nullopt);
    const Result<QString> folder = externalEditFolder();
    if (!png || !folder) {
        showStop(this, !png ? png.error() : folder.error());
        return;
    }
    const QString name = externalEditFileName(m_document->path(), m_document->location(m_currentFrame).name);
    const QString path = QDir(folder.value()).filePath(QStringLiteral("drag-") + name);
    static_cast<void>(QFile::remove(path));
    if (Status written = writeNewFileAtomically(path, png.value()); !written) {
        showStop(this, written.error());
        return;
    }
    auto* offered = new QMimeData;
    offered->setUrls({QUrl::fromLocalFile(path)});
    offered->setData(QStringLiteral("image/png"), png.value());
    auto* drag = new QDrag(this);
    drag->setObjectName(QStringLiteral("FrameDrag"));
    drag->setMimeData(offered);
    drag->exec(Qt::CopyAction);
}

} // namespace quill
