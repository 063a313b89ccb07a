// The buttons of the "PIX File" panel that open the exchange windows and the editor.
#include "ui/main/Form1.h"

#include "ui/editor/Editor.h"
#include "ui/exchange/ExportForm.h"
#include "core/exchange/ExportNames.h"
#include "ui/exchange/ExportSet.h"
#include "ui/exchange/ImportWindow.h"
#include "core/exchange/PixRewrite.h"
#include "images/PngExchange.h"
#include "ui/exchange/Preview.h"
#include "ui/common/BusyCursor.h"
#include "ui/main/FrameCombo.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/PictureBox.h"
#include "ui/main/StatusStrip.h"

#include <QPushButton>
#include "core/pix/FileIo.h"

namespace quill {

namespace {

// Exports carry the palette at gamma 0 whatever the slider shows; the gamma in
// use comes back when the scope ends.
class GammaZero {
public:
    explicit GammaZero(AppState& state) : m_state(state), m_saved(state.gammaValue)
    {
        m_state.gammaValue = 0;
        m_state.loadPalettes();
    }
    ~GammaZero()
    {
        m_state.gammaValue = m_saved;
        m_state.loadPalettes();
    }
    GammaZero(const GammaZero&) = delete;
    GammaZero& operator=(const GammaZero&) = delete;

private:
    AppState& m_state;
    int m_saved;
};

} // namespace

void Form1::connectPanelButtons()
{
    connect(m_exportButton, &QPushButton::clicked, this, &Form1::exportFrame);
    connect(m_exportSetButton, &QPushButton::clicked, this, &Form1::exportSet);
    connect(m_importButton, &QPushButton::clicked, this, &Form1::importFrames);
    connect(m_restoreButton, &QPushButton::clicked, this, &Form1::restoreBackup);
    connect(m_previewButton, &QPushButton::clicked, this, &Form1::previewFrames);
    connect(m_editButton, &QPushButton::clicked, this, &Form1::editFrame);
}

// The editor saves into the frame on show by its number, so the list must be
// complete first; a display of 256 colours or fewer is refused before that,
// and before the file is read.
void Form1::editFrame()
{
    EditorContext context;
    if (screenColours(this) > 256) {
        if (m_combo->count() == 1)
            indexFrames();
        Result<EditorContext> read =
            readEditorContext(currentPixPath(), m_currentFrame, m_state.exportPalette(), m_state.gammaValue);
        if (!read) {
            showStop(this, read.error());
            return;
        }
        context = std::move(read).value();
    }
    if (openEditor(this, context))
        renderEntry(m_currentFrame);
}

void Form1::exportFrame()
{
    ExportForm form(defaultExportName(m_combo->currentText().toLatin1()), this);
    if (form.exec() != QDialog::Accepted || !form.confirmed())
        return;
    // The frame named in the frame list, rendered again: the preview sheet may
    // have left another frame in tmp.bmp.
    const int frame = std::max(0, m_combo->currentIndex());
    Status copied;
    {
        GammaZero plain(m_state);
        copied = renderEntry(frame) ? writeExport(form.target()) : Status(Error{m_lastRenderError});
    }
    if (m_state.gammaValue != 0)
        renderEntry(frame);
    if (!copied) {
        showStop(this, copied.error());
        return;
    }
    clearMessage();
    m_message->print(QStringLiteral("Exported to ") + form.target());
}

// A BMP is tmp.bmp as rendered; a name ending in ".png" gets the same frame
// and colours as an indexed PNG.
Status Form1::writeExport(const QString& target)
{
    if (isPngName(target)) {
        const Result<QByteArray> pix = readWholeFile(currentPixPath());
        if (!pix)
            return Error{pix.error()};
        const Result<FrameLocation> frame = locateEntry(pix.value(), std::max(0, m_combo->currentIndex()));
        if (!frame)
            return Error{frame.error()};
        return writeFrameImage(target, readFramePixels(pix.value(), frame.value()), m_state.colourTable());
    }
    const Result<QByteArray> bytes = readWholeFile(m_state.tmpBmpPath());
    if (!bytes)
        return Error{bytes.error()};
    return writeFileAtomically(target, bytes.value(), Durability::Unsynced);
}

void Form1::exportSet()
{
    GammaZero plain(m_state);
    ExportSet window(m_state, ExportSetMode::Export, currentPixPath(), this);
    window.exec();
}

void Form1::importFrames()
{
    if (m_combo->count() == 1)
        indexFrames();
    ImportSource source;
    source.pixPath = currentPixPath();
    for (int k = 0; k < m_combo->count(); ++k)
        source.frameNames.append(m_combo->itemText(k));
    source.currentFrame = m_currentFrame;
    source.picture = m_pixImage->picture();
    source.gameTable = loadPalettes(m_state.carmaDir(), 0)[m_state.paletteIndex];
    source.showFrame = [this](int k) {
        renderEntry(k);
        return m_pixImage->picture();
    };
    Import window(std::move(source), this);
    window.exec();
    renderNewFile();
}

void Form1::restoreBackup()
{
    if (askYesNo(this, QStringLiteral("This will restore the image to it's original form.\r\rAre you sure?")) != Answer::Yes)
        return;
    Status restored;
    {
        BusyCursor busy;
        restored = restoreFromBackup(currentPixPath());
    }
    if (!restored) {
        showStop(this, QStringLiteral("Backup file not found.\r\rFile not restored."));
        return;
    }
    selectFile();
}

void Form1::previewFrames()
{
    if (!m_preview) {
        m_preview = new Preview(m_state, this);
        connect(m_preview, &Preview::framesIndexed, this, &Form1::takeFrameIndex);
    }
    m_preview->setSource(currentPixPath());
    setCursor(Qt::WaitCursor);
    m_preview->exec();
    unsetCursor();
    if (const std::optional<int> choice = m_preview->choice())
        renderEntry(*choice);
}

// The preview lists every frame as it builds its sheet; the list then names
// the first frame, as after a new file selection.
void Form1::takeFrameIndex(const FrameIndex& index)
{
    m_index = index;
    m_combo->clear();
    for (const FrameLocation& frame : index.frames)
        m_combo->addItem(QString::fromLatin1(frame.name));
    m_combo->setCurrentIndex(0);
}

} // namespace quill
