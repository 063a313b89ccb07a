// Rendering a frame of the open file, listing its frames, and keeping the
// document in step with the file on disk.
#include "ui/main/Form1.h"

#include "ui/common/BusyCursor.h"
#include "ui/common/FileLists.h"
#include "ui/main/FrameCombo.h"
#include "images/ImageConvert.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/PictureBox.h"
#include "ui/main/StatusStrip.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/FileIo.h"
#include "core/pix/IndexedImage.h"

#include <QSignalBlocker>

namespace quill {

QString Form1::currentPixPath() const
{
    return m_file->filePath();
}

void Form1::selectFile()
{
    m_framesListed = false;
    m_openPath = currentPixPath();
    // A click reads the file afresh, even when it looks unchanged.
    m_document.reset();
    showFileFromStart();
}

// The file-selection handling without a new choice of file: the palette
// buttons and Restore show the open file from its first frame again.
void Form1::showFileFromStart()
{
    enableFileControls();
    clearMessage();
    // A failed rendering has printed its reason; claiming the frame loaded
    // under it would contradict it.
    if (renderNewFile())
        m_message->print(m_combo->currentText() + QStringLiteral(" Loaded."));
}

void Form1::choosePalette(PaletteKind kind)
{
    m_state.paletteIndex = kind;
    showFileFromStart();
    m_file->setFocus();
}

void Form1::gammaChanged(int value)
{
    m_state.gammaValue = value;
    m_state.loadPalettes();
    renderEntry(m_currentFrame);
}

bool Form1::renderNewFile()
{
    return showFrame(0, true);
}

bool Form1::renderEntry(int k)
{
    return k >= 0 && showFrame(k, false);
}

bool Form1::renderFrameNamed(const QString& name)
{
    if (Status fresh = refreshDocument(); !fresh)
        return reportRenderFailure(fresh.error());
    for (int k = 0; k < m_document->frameCount(); ++k) {
        if (m_document->frameName(k) == name)
            return showFrame(k, false);
    }
    return reportRenderFailure(QStringLiteral("No frame named %1 in this file.").arg(name));
}

bool Form1::showFrame(int k, bool resetList)
{
    BusyCursor busy;
    if (Status fresh = refreshDocument(); !fresh)
        return reportRenderFailure(fresh.error());
    const Result<IndexedImage> image = m_document->frame(k);
    if (!image)
        return reportRenderFailure(image.error());

    m_currentFrame = k;
    if (resetList) {
        m_framesListed = false;
        relistFrames();
    } else if (k > 0 && !m_framesListed) {
        listAllFrames(false);
    }
    if (m_combo->currentIndex() != k)
        m_combo->setCurrentIndex(k);

    // tmp.bmp still holds the frame on show in the program's folder, as it
    // always has; nothing reads it back.
    const QByteArray bmp = encodeBmp(image.value(), m_state.colourTable());
    if (Status written = writeFileAtomically(m_state.tmpBmpPath(), bmp, Durability::Unsynced); !written)
        return reportRenderFailure(written.error());
    m_pixImage->setPicture(toQImage(image.value(), m_state.palette()));
    m_dim->setText(QStringLiteral("Dimensions: %1x%2").arg(image->width).arg(image->height));
    m_dim->adjustSize();
    if (k > 0) {
        clearMessage();
        m_message->print(m_document->frameName(k) + QStringLiteral(" Loaded."));
    }
    layoutView();
    return true;
}

bool Form1::reportRenderFailure(const QString& message)
{
    m_lastRenderError = message;
    clearMessage();
    m_message->print(message);
    return false;
}

void Form1::indexFrames()
{
    listAllFrames(true);
}

// Until the list is first used it holds the first frame only; then every
// frame the index found is appended, leaving the text being typed alone.
void Form1::listAllFrames(bool reportDamage)
{
    if (m_framesListed)
        return;
    BusyCursor busy;
    if (Status fresh = refreshDocument(); !fresh) {
        if (reportDamage)
            showStop(this, fresh.error());
        return;
    }
    for (int k = int(m_combo->count()); k < m_document->frameCount(); ++k)
        m_combo->addItem(m_document->frameName(k));
    m_framesListed = true;
    if (reportDamage && !m_document->complete())
        showStop(this, m_document->index().error);
}

Status Form1::openDocument(const QString& path)
{
    Result<PixDocumentPtr> opened = PixDocument::open(path);
    if (!opened) {
        m_document.reset();
        relistFrames();
        return Error{opened.error()};
    }
    m_document = std::move(opened).value();
    relistFrames();
    return {};
}

// Frames are found in the bytes read when the file was opened; a change by
// another program (or a rewrite of ours) is read again before it is shown.
Status Form1::refreshDocument()
{
    if (m_document && !m_document->changedOnDisk())
        return {};
    if (m_openPath.isEmpty())
        m_openPath = currentPixPath();
    return openDocument(m_openPath);
}

// Before an export or the preview: a file changed on disk is read again and
// the frame shown anew, so what is written is what the window shows.
bool Form1::documentIsCurrent()
{
    if (m_document && !m_document->changedOnDisk())
        return true;
    renderEntry(m_currentFrame);
    if (!m_document)
        showStop(this, m_lastRenderError);
    return m_document != nullptr;
}

// The list as the document holds it: every frame once listed, else the first.
void Form1::relistFrames()
{
    const QSignalBlocker quiet(m_combo);
    m_combo->clear();
    const int count = m_document ? m_document->frameCount() : 0;
    for (int k = 0; k < (m_framesListed ? count : std::min(count, 1)); ++k)
        m_combo->addItem(m_document->frameName(k));
    if (m_combo->count() > 0)
        m_combo->setCurrentIndex(std::min(m_currentFrame, int(m_combo->count()) - 1));
}

} // namespace quill
