// Rendering a frame and listing the frames of the current file.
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

namespace quill {

QString Form1::currentPixPath() const
{
    return m_file->filePath();
}

void Form1::selectFile()
{
    enableFileControls();
    clearMessage();
    // A failed rendering has printed its reason; claiming the frame loaded
    // under it would contradict it.
    if (renderNewFile())
        m_message->print(m_combo->currentText() + QStringLiteral(" Loaded."));
}

bool Form1::renderNewFile()
{
    return showFrame(0, true);
}

bool Form1::renderEntry(int k)
{
    if (k < 0 || k >= m_combo->count())
        return false;
    return showFrame(k, false);
}

bool Form1::renderFrameNamed(const QString& name)
{
    const int k = m_combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (k < 0) {
        reportRenderFailure(QStringLiteral("No frame named %1 in this file.").arg(name));
        return false;
    }
    m_combo->setCurrentIndex(k);
    return showFrame(k, false);
}

bool Form1::showFrame(int k, bool resetList)
{
    BusyCursor busy;
    // A gamma change renders again at every step of the bar, so the file is
    // looked at in place rather than copied each time.
    const Result<FileBytes> file = FileBytes::open(currentPixPath());
    if (!file) {
        reportRenderFailure(file.error());
        return false;
    }
    const QByteArrayView bytes = file->view();
    const Result<FrameLocation> frame = locateEntry(bytes, k);
    if (!frame) {
        reportRenderFailure(frame.error());
        return false;
    }

    m_currentFrame = k;
    const QString name = QString::fromLatin1(frame->name);
    if (resetList) {
        m_combo->clear();
        m_combo->addItem(name);
        m_combo->setCurrentIndex(0);
        m_index = FrameIndex{};
    } else if (m_combo->currentIndex() != k) {
        m_combo->setCurrentIndex(k);
    }

    const IndexedImage image = readFramePixels(bytes, frame.value());
    const QByteArray bmp = encodeBmp(image, m_state.colourTable());
    if (Status written = writeFileAtomically(m_state.tmpBmpPath(), bmp, Durability::Unsynced); !written) {
        reportRenderFailure(written.error());
        return false;
    }
    m_pixImage->setPicture(toQImage(image, m_state.colourTable()));
    m_dim->setText(QStringLiteral("Dimensions: %1x%2").arg(image.width).arg(image.height));
    m_dim->adjustSize();
    if (k > 0) {
        clearMessage();
        m_message->print(name + QStringLiteral(" Loaded."));
    }
    layoutView();
    return true;
}

// Frame k is located afresh in the bytes read now, at the place the index
// found it; frame 0 is always at the start.
Result<FrameLocation> Form1::locateEntry(QByteArrayView bytes, int k) const
{
    if (k == 0)
        return firstFrame(bytes);
    if (k >= m_index.frames.size())
        return Error{QStringLiteral("The frame is not in the file.")};
    const LocateOutcome found = locateFrame(bytes, m_index.frames[k].offset);
    if (found.kind != LocateKind::Frame)
        return Error{found.error.isEmpty() ? QStringLiteral("The frame is no longer in the file.") : found.error};
    return found.frame;
}

void Form1::reportRenderFailure(const QString& message)
{
    m_lastRenderError = message;
    clearMessage();
    m_message->print(message);
}

void Form1::indexFrames()
{
    BusyCursor busy;
    const Result<FileBytes> file = FileBytes::open(currentPixPath());
    if (!file) {
        showStop(this, file.error());
        return;
    }
    m_index = quill::indexFrames(file->view());
    for (qsizetype k = 1; k < m_index.frames.size(); ++k)
        m_combo->addItem(QString::fromLatin1(m_index.frames[k].name));
    if (!m_index.ok())
        showStop(this, m_index.error);
}

} // namespace quill
