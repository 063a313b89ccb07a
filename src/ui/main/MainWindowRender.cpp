// Rendering a frame of the open file, listing its frames, and keeping the
// document in step with the file on disk.
#include "ui/main/MainWindow.h"

#include "ui/common/BusyCursor.h"
#include "ui/common/Twips.h"
#include "ui/common/WindowFonts.h"
#include "ui/common/FileLists.h"
#include "ui/main/FrameCombo.h"
#include "ui/main/ImageView.h"
#include "images/ImageConvert.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/PictureBox.h"
#include "ui/main/StatusStrip.h"
#include "core/exchange/BackupParting.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/FileIo.h"
#include "core/pix/IndexedImage.h"

#include <QSignalBlocker>

namespace quill {

QString MainWindow::currentPixPath() const
{
    return m_fileList->filePath();
}

void MainWindow::selectFile()
{
    m_framesListed = false;
    m_openPath = currentPixPath();
    // A click reads the file afresh, even when it looks unchanged.
    m_document.reset();
    showFileFromStart();
}

// The file-selection handling without a new choice of file: the palette
// buttons and Restore show the open file from its first frame again.
void MainWindow::showFileFromStart()
{
    enableFileControls();
    clearMessage();
    // A failed rendering has printed its reason; claiming the frame loaded
    // under it would contradict it.
    if (renderNewFile())
        m_message->print(m_frameList->currentText() + QStringLiteral(" Loaded."));
}

void MainWindow::choosePalette(PaletteKind kind)
{
    m_state.paletteIndex = kind;
    showFileFromStart();
    m_fileList->setFocus();
}

void MainWindow::gammaChanged(int value)
{
    m_state.gammaValue = value;
    m_state.loadPalettes();
    renderEntry(m_currentFrame);
}

bool MainWindow::renderNewFile()
{
    return showFrame(0, true);
}

bool MainWindow::renderEntry(int k)
{
    return k >= 0 && showFrame(k, false);
}

bool MainWindow::renderFrameNamed(const QString& name)
{
    if (Status fresh = refreshDocument(); !fresh)
        return reportRenderFailure(fresh.error());
    for (int k = 0; k < m_document->frameCount(); ++k) {
        if (m_document->frameName(k) == name)
            return showFrame(k, false);
    }
    return reportRenderFailure(QStringLiteral("No frame named %1 in this file.").arg(name));
}

namespace {

// A frame as the window shows it: over the document's own copy of the file
// where the file holds all of its bytes, else read into bytes of its own
// (rows past the end 0). The owner keeps the bytes alive.
struct ShownFrame {
    IndexedImage image;
    std::shared_ptr<const void> owner;
};

Result<ShownFrame> shownFrame(const PixDocumentPtr& document, int k)
{
    if (k >= 0 && k < document->frameCount()) {
        const FrameLocation& frame = document->location(k);
        const QByteArrayView pixels = document->framePixels(k);
        if (!pixels.isEmpty())
            return ShownFrame{IndexedImage{frame.rowLength, frame.height, QByteArray::fromRawData(pixels.data(), pixels.size())}, document};
    }
    Result<IndexedImage> read = document->frame(k);
    if (!read)
        return read.failure();
    auto owner = std::make_shared<const QByteArray>(read->pixels);
    return ShownFrame{std::move(read).value(), std::move(owner)};
}

} // namespace

bool MainWindow::showFrame(int k, bool resetList)
{
    BusyCursor busy;
    if (Status fresh = refreshDocument(); !fresh)
        return reportRenderFailure(fresh.error());
    const Result<ShownFrame> shown = shownFrame(m_document, k);
    if (!shown)
        return reportRenderFailure(shown.error());
    const IndexedImage& image = shown->image;

    followOtherProgramEdit(k);
    m_currentFrame = k;
    if (resetList) {
        m_framesListed = false;
        relistFrames();
    } else if (k > 0 && !m_framesListed) {
        listAllFrames(false);
    }
    if (m_frameList->currentIndex() != k)
        m_frameList->setCurrentIndex(k);

    // The picture looks at the frame's indices; colours are found only for
    // the part painted, so a large frame shows at once.
    m_pixImage->setPicture(pictureOver(image.pixels, image.width, image.height, toColourList(m_state.palette()), shown->owner));
    // The zoom bar's label follows at 1800 twips: a long size takes a narrower
    // face rather than running into it.
    const QString dimensions = QStringLiteral("Dimensions: %1x%2").arg(image.width).arg(image.height);
    m_dimensions->setText(dimensions);
    m_dimensions->setFont(regularFont());
    narrowToFit(m_dimensions, dimensions, px(1800 - 120) - 4);
    m_dimensions->adjustSize();
    if (k > 0) {
        clearMessage();
        m_message->print(m_document->frameName(k) + QStringLiteral(" Loaded."));
    }
    layoutView();
    finishRendering(image, shown->owner);
    return true;
}

// The rest of a rendering happens off the window's thread, once the window
// has first been painted (so a large frame's 16 MB do not compete with the
// first frame for the machine), then at once. tmp.bmp still holds the frame
// on show in the program's folder, as it always has, though nothing reads it
// back; a failure to write it is reported when it is known. The pictures need
// no copy of their own: they look at the document's copy of the file, which
// nothing changes.
void MainWindow::finishRendering(const IndexedImage& image, const std::shared_ptr<const void>& owner)
{
    // The owner is handed back to the window's thread when the work is done:
    // a document is let go where it was opened.
    auto write = [this, image, owner, path = m_state.tmpBmpPath(), colourTable = m_state.palette().colourTable()]() mutable {
        const Status written = writeBmpFrameFile(path, image, colourTable); // row by row, no second copy of the frame
        const QString why = written ? QString() : written.error();
        QMetaObject::invokeMethod(this, [this, why, kept = std::move(owner)] {
            if (!why.isEmpty())
                reportRenderFailure(why);
        }, Qt::QueuedConnection);
    };
    m_afterPaint.later([this, write = std::move(write)]() mutable { m_tmpBmp.start(std::move(write)); });
}

void MainWindow::waitForRendering()
{
    m_afterPaint.runPending();
    m_tmpBmp.wait();
}

bool MainWindow::reportRenderFailure(const QString& message)
{
    m_lastRenderError = message;
    clearMessage();
    m_message->print(message);
    return false;
}

void MainWindow::indexFrames()
{
    listAllFrames(true);
}

// Until the list is first used it holds the first frame only; then every
// frame the index found is appended, leaving the text being typed alone.
void MainWindow::listAllFrames(bool reportDamage)
{
    if (m_framesListed)
        return;
    BusyCursor busy;
    if (Status fresh = refreshDocument(); !fresh) {
        if (reportDamage)
            showStop(this, fresh.error());
        return;
    }
    for (int k = int(m_frameList->count()); k < m_document->frameCount(); ++k)
        m_frameList->addItem(m_document->frameName(k));
    m_framesListed = true;
    if (reportDamage && !m_document->complete())
        showStop(this, m_document->index().error);
}

Status MainWindow::openDocument(const QString& path)
{
    // Best effort, as on the command line: the file reads the same either way.
    static_cast<void>(partFromBackup(path));
    Result<PixDocumentPtr> opened = PixDocument::open(path);
    if (!opened) {
        m_document.holdUnreadable(path);
        relistFrames();
        return opened.failure();
    }
    m_document.hold(std::move(opened).value());
    relistFrames();
    return {};
}

// Frames are found in the bytes read when the file was opened; a change by
// another program (or a rewrite of ours) is read again before it is shown.
Status MainWindow::refreshDocument()
{
    if (m_document && !m_document->changedOnDisk())
        return {};
    if (m_openPath.isEmpty())
        m_openPath = currentPixPath();
    return openDocument(m_openPath);
}

void MainWindow::showChangedFile()
{
    renderEntry(m_currentFrame);
}

// Before an export or the preview: a change on disk not yet announced is
// announced now, so what is written is what the window shows.
bool MainWindow::documentIsCurrent()
{
    if (!m_document)
        renderEntry(m_currentFrame);
    else
        m_document.catchUp();
    // The preview writes tmp.bmp too; the rendering's write must not land after it.
    waitForRendering();
    if (!m_document)
        showStop(this, m_lastRenderError);
    return bool(m_document);
}

// The list as the document holds it: every frame once listed, else the first.
void MainWindow::relistFrames()
{
    const QSignalBlocker quiet(m_frameList);
    m_frameList->clear();
    const int count = m_document ? m_document->frameCount() : 0;
    for (int k = 0; k < (m_framesListed ? count : std::min(count, 1)); ++k)
        m_frameList->addItem(m_document->frameName(k));
    if (m_frameList->count() > 0)
        m_frameList->setCurrentIndex(std::min(m_currentFrame, int(m_frameList->count()) - 1));
}

} // namespace quill
