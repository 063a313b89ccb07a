/*
 * Shows a PIX file's frames as a scrolling sheet of clickable thumbnails. The widgets for all
 * slots are made once, hidden, and reused for each file. setSource only stores the document;
 * showEvent takes it and, for a new or changed file, has buildSheet clear the old sheet, place the
 * thumbnails and size the scroll bar. A click comes back through eventFilter, which records the
 * frame and hides the window, so setSource has to come before the window is shown.
 */
#include "ui/exchange/Preview.h"

#include "ui/common/BusyCursor.h"
#include "ui/common/DialogParts.h"
#include "images/ImageConvert.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/PictureBox.h"
#include "core/pix/BmpWriter.h"

#include <QFileInfo>
#include <QFrame>
#include <QMouseEvent>
#include <QScrollBar>

#include <utility>

namespace quill {

namespace {

constexpr int kThumbnail = 64;
// The sheet height that fits without scrolling; buildSheet takes the scroll range from it.
constexpr int kViewHeight = 233;

// Drops the last four characters, an extension's length: "DOOR.PIX" becomes "DOOR". A shorter name
// stays whole, and the tooltip keeps the full one.
QString captionFor(const QByteArray& name)
{
    const QString text = QString::fromLatin1(name);
    return text.size() >= 4 ? text.left(text.size() - 4) : text;
}

} // namespace

Preview::Preview(QString tmpBmpPath, QWidget* parent) : QDialog(parent), m_tmpBmpPath(std::move(tmpBmpPath))
{
    setObjectName(QStringLiteral("Preview"));
    setWindowTitle(QStringLiteral("Frame Preview"));
    makeFixedDialog(this, 7095, 4440);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    buildControls();
    centreOnScreen(this);
}

void Preview::buildControls()
{
    m_curFile = dialogLabel(this, "CurFile", QStringLiteral("FileName"), 120, 60, 6615);
    auto* view = placed(new QFrame(this), "Picture1", 120, 330, 6615, 3495);
    view->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    view->setLineWidth(2);
    // The sheet moves inside this widget, which cuts it off at the frame's inner edge so that it
    // never paints over the border.
    auto* clip = new QWidget(view);
    clip->setGeometry(view->contentsRect());
    m_scroller = named(new QWidget(clip), "Scroller");
    m_scroller->setGeometry(0, 0, kSheetWidth, 0);

    // Object names count from 1, but the lists count from 0: slot i lies at index i - 1, which is
    // also its frame's index.
    for (int i = 1; i <= kSlots; ++i) {
        auto* image = new StretchImage(m_scroller);
        image->setObjectName(QStringLiteral("Stretched%1").arg(i));
        image->resize(kThumbnail, kThumbnail);
        image->installEventFilter(this);
        image->setCursor(Qt::PointingHandCursor);
        image->hide();
        auto* caption = new QLabel(m_scroller);
        caption->setObjectName(QStringLiteral("FrameCaption%1").arg(i));
        caption->setFont(regularFont());
        caption->setAlignment(Qt::AlignCenter);
        caption->resize(65, 17);
        caption->hide();
        m_stretched.append(image);
        m_captions.append(caption);
    }

    m_vscroll = named(new QScrollBar(Qt::Vertical, this), "VScroll1");
    m_vscroll->setGeometry(view->geometry().right() + 1, view->y(), 17, view->height());
    m_vscroll->setRange(0, 0);
    m_vscroll->setSingleStep(5);
    m_vscroll->setPageStep(64);
    m_vscroll->setEnabled(false);
    // Scrolling moves the whole sheet up by the bar's value.
    connect(m_vscroll, &QScrollBar::valueChanged, this, [this](int value) { m_scroller->move(0, -value); });

    m_frameCount = dialogLabel(this, "FrameCount", QStringLiteral("# Frames: "), 4200, 3930, 1575);
    dialogLabel(this, "Label1", QStringLiteral("(To view the full image, simply click on it!)"), 120, 3930, 2955);
    QPushButton* close = dialogButton(this, "Command1", QStringLiteral("Close"), 5880, 3870, 975);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Columns are 72 pixels apart and rows 80. Each pass of the loop goes back six columns and down
// one row: n = 6 gives (368, 8), while n = 7 starts at x = 440, past the sheet's width, and wraps
// to (8, 88).
QPoint Preview::thumbnailPosition(int n)
{
    QPoint at(72 * n - 64, 8);
    while (at.x() >= kSheetWidth)
        at += QPoint(-432, 80);
    return at;
}

void Preview::setSource(PixDocumentPtr document, Palette colours)
{
    m_source = std::move(document);
    m_colours = std::move(colours);
}

void Preview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Taking the document out of the member releases it when this function returns, whether or not
    // the sheet is rebuilt. Showing the window again without a new setSource keeps the sheet as it
    // is.
    const PixDocumentPtr source = std::exchange(m_source, nullptr);
    if (!source || (source->path() == m_builtPath && source->identity() == m_builtIdentity))
        return;
    // Recorded before the build, since clearSheet reads the path for the file name label.
    m_builtPath = source->path();
    m_builtIdentity = source->identity();
    buildSheet(*source);
}

void Preview::clearSheet()
{
    for (int i = 0; i < kSlots; ++i) {
        m_stretched[i]->hide();
        m_captions[i]->hide();
    }
    m_choice.reset();
    m_shown = 0;
    m_curFile->setText(QFileInfo(m_builtPath).fileName());
    // An empty range forces the bar's value to 0, which also moves a scrolled sheet back to its
    // top.
    m_vscroll->setRange(0, 0);
    m_scroller->resize(kSheetWidth, 0);
    m_frameCount->setText(QStringLiteral("# Frames: "));
}

void Preview::buildSheet(const PixDocument& document)
{
    clearSheet();
    BusyCursor busy;
    // Keeps clicks off a half-built sheet.
    setEnabled(false);
    // One message is shown at the end. Too many frames replaces the index error, while a failed
    // write is told only if nothing else went wrong.
    QString failure = document.index().error;
    m_shown = std::min(document.frameCount(), kSlots);
    if (document.frameCount() > kSlots)
        failure = QStringLiteral("The file holds more than %1 frames; the sheet shows the first %1.").arg(kSlots);
    const Palette& palette = m_colours;
    IndexedImage last;
    for (int k = 0; k < m_shown; ++k) {
        const Result<IndexedImage> frame = document.frame(k);
        // A frame that cannot be read still takes its slot, with an empty picture, so that slot
        // numbers and frame indices stay in step.
        last = frame ? frame.value() : IndexedImage{};
        placeThumbnail(k + 1, toQImage(last, palette), document.location(k).name);
    }
    // The sheet renders through tmp.bmp as the main window does; it is left
    // holding the last frame, and nothing reads it back. A file that cannot
    // be written is a failure of the build like any other.
    if (!last.isNull()) {
        const Status written = writeBmpFrameFile(m_tmpBmpPath, last, palette.colourTable());
        if (!written && failure.isEmpty())
            failure = written.error();
    }
    if (m_shown > 0) {
        // The last row's top plus one row. Thirteen frames make three rows: 168 + 80 = 248, so the
        // bar runs from 0 to 15; twelve need only 168 and leave it disabled.
        const int sheetHeight = thumbnailPosition(m_shown).y() + 80;
        m_scroller->resize(kSheetWidth, sheetHeight);
        // A sheet that fits the view leaves the bar disabled: there is nothing to move.
        m_vscroll->setRange(0, std::max(0, sheetHeight - kViewHeight));
        m_vscroll->setEnabled(sheetHeight > kViewHeight);
    }
    m_frameCount->setText(QStringLiteral("# Frames: %1").arg(m_shown));
    setEnabled(true);
    if (!failure.isEmpty())
        showStop(this, failure);
}

void Preview::placeThumbnail(int n, const QImage& picture, const QByteArray& name)
{
    const QPoint at = thumbnailPosition(n);
    StretchImage* image = m_stretched[n - 1];
    image->setPicture(picture);
    image->move(at);
    image->setToolTip(QString::fromLatin1(name));
    image->show();
    QLabel* caption = m_captions[n - 1];
    caption->setText(captionFor(name));
    caption->move(at.x(), at.y() + kThumbnail);
    caption->show();
}

// The cast pointer is only compared with the list's entries, never followed, so another watched
// object just gives -1. A press on a filled slot is consumed here.
bool Preview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const int slot = int(m_stretched.indexOf(static_cast<StretchImage*>(watched)));
        if (slot >= 0 && slot < m_shown) {
            m_choice = slot;
            // Hiding keeps the widgets and the sheet for the next opening; the caller then reads
            // choice().
            hide();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quill
