#include "ui/exchange/ImportWindow.h"

#include "core/exchange/ImportPlan.h"
#include "core/exchange/PixRewrite.h"
#include "core/exchange/RewriteSteps.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/DialogParts.h"
#include "ui/common/FileLists.h"
#include "ui/common/MessageBoxes.h"
#include "images/ImageConvert.h"
#include "images/PictureImport.h"
#include "ui/common/PictureBox.h"
#include "core/pix/FileIo.h"
#include "core/pix/PixDocument.h"
#include "core/pix/PixEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>

namespace quill {

namespace {

const char* const kImported = "Frame successfully imported.\r\rWarning:\rIf your BMP differed in size from the original PIX file,\r"
                              "then it will NOT work in the game!";

StretchImage* borderedImage(QWidget* parent, const char* name, int left, int top)
{
    auto* frame = new QFrame(parent);
    placeTwips(frame, left, top, 2175, 1815);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* image = named(new StretchImage(frame), name);
    image->setGeometry(frame->contentsRect());
    return image;
}

} // namespace

Import::Import(ImportSource source, QWidget* parent) : QDialog(parent), m_source(std::move(source))
{
    setObjectName(QStringLiteral("Import"));
    setWindowTitle(QStringLiteral("Import from BMP"));
    makeFixedDialog(this, 7455, 4245);
    setWindowFlag(Qt::WindowCloseButtonHint, true);
    buildPictures();
    buildSourceGroup();
    centreOnScreen(this);
}

void Import::buildPictures()
{
    dialogLabel(this, "Label2", QStringLiteral("Replace:"), 120, 60, 2175);
    m_originalImage = borderedImage(this, "OriginalImage", 120, 300);
    m_originalImage->setPicture(m_source.picture);
    dialogLabel(this, "Label1", QStringLiteral("With:"), 120, 2130, 2175);
    m_importImage = borderedImage(this, "ImportImage", 120, 2370);

    auto* frame2 = placed(new QGroupBox(QStringLiteral("Destination Frame:"), this), "Frame2", 2400, 60, 2175, 735);
    m_combo1 = named(new QComboBox(frame2), "Combo1");
    m_combo1->setEditable(true);
    m_combo1->setInsertPolicy(QComboBox::NoInsert);
    m_combo1->setGeometry(px(120), px(300), px(1935), px(315));
    m_combo1->addItems(m_source.frameNames);
    m_combo1->setCurrentIndex(m_source.currentFrame);
    auto* note = wrappedLabel(this, "Label3", QStringLiteral("(Images will NOT appear stretched in the game)"), 2400, 960, 2175, 735);
    note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // For pictures whose colours must be matched to the game's palette.
    m_dither = placed(new QCheckBox(QStringLiteral("&Dither matched colours"), this), "DitherCheck", 2400, 1800, 2175, 255);
    connect(m_combo1, &QComboBox::activated, this, &Import::chooseFrame);
}

void Import::buildSourceGroup()
{
    auto* frame1 = placed(new QGroupBox(QStringLiteral("Source File:"), this), "Frame1", 4680, 60, 2655, 4020);
    m_drive1 = placed(new DriveList(frame1), "Drive1", 120, 300, 2415, 315);
    m_dir1 = placed(new DirList(frame1), "Dir1", 120, 660, 2415, 1335);
    m_file1 = placed(new FileList(QStringLiteral("*.bmp"), frame1), "File1", 120, 2040, 2415, 1035);
    m_importButton = dialogButton(frame1, "ImportButton", QStringLiteral("&Import"), 120, 3240, 735);
    auto* importSet = dialogButton(frame1, "ImportSetButton", QStringLiteral("Import &Set"), 900, 3240, 855);
    auto* close = dialogButton(frame1, "CancelButton", QStringLiteral("Close"), 1800, 3240, 735);
    m_importButton->setEnabled(false);
    importSet->setEnabled(false);

    connect(m_drive1, &DriveList::driveChanged, this, [this](const QString& root) {
        if (!m_dir1->setPath(root))
            showMessage(this, QStringLiteral("Error reading Drive"));
    });
    connect(m_dir1, &DirList::pathChanged, m_file1, &FileList::setPath);
    connect(m_file1, &FileList::fileClicked, this, [this] {
        m_importButton->setEnabled(true);
        showSourceImage(m_file1->filePath());
    });
    connect(m_importButton, &QPushButton::clicked, this, &Import::importFrame);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_dir1->setPath(QDir::currentPath());
    m_drive1->showDriveOf(QDir::currentPath());
}

void Import::chooseFrame(int k)
{
    if (m_source.showFrame)
        m_originalImage->setPicture(m_source.showFrame(k));
}

// A file the picture loader cannot read leaves both pictures as they were;
// the import itself judges the file on its own.
void Import::showSourceImage(const QString& bmpPath)
{
    // Read through the program's own reader, which takes regular files only:
    // the image loader would wait on a FIFO for ever.
    const Result<QByteArray> bytes = readWholeFile(bmpPath);
    QImage loaded;
    if (!bytes || !loaded.loadFromData(bytes.value()))
        return;
    m_swapImage = loaded;
    m_importImage->setPicture(m_swapImage);
}

// The chosen entry, so the second of two frames named alike can be replaced;
// a typed name takes the first frame of that name.
int Import::destinationFrame() const
{
    const int chosen = m_combo1->currentIndex();
    if (chosen >= 0 && m_combo1->itemText(chosen) == m_combo1->currentText())
        return chosen;
    return m_combo1->findText(m_combo1->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

ImportPlan Import::planFor(const DecodedPicture& picture, QSize frame) const
{
    const ImportChoice choice{ColourChoice::Match, m_dither->isChecked() ? Dithering::FloydSteinberg : Dithering::None};
    BusyCursor busy;
    return planImport(picture, frame, m_source.game, choice);
}

// The plan for the frame as it is; for a picture of another size, on the
// user's word, the plan for a frame of the picture's size, whose colours are
// judged exactly as a same-size picture's would be. The file is decoded once.
ImportPlan Import::planWithResize(QByteArrayView file, const FrameLocation& target, bool& resize)
{
    resize = false;
    Result<DecodedPicture> picture = Error{};
    {
        BusyCursor busy;
        picture = decodePicture(file);
    }
    if (!picture)
        return refusedPicture(picture.error());
    const QSize frame(target.rowLength, target.height);
    ImportPlan plan = planFor(picture.value(), frame);
    if (plan.refusal != Refusal::SizeDiffers || !plan.pictureSize.isValid())
        return plan;
    const QSize size = plan.pictureSize;
    if (askYesNo(this, QStringLiteral("The picture is %1 x %2 and the frame is %3 x %4.\r\rResize the frame to the picture's size?")
                           .arg(size.width()).arg(size.height()).arg(frame.width()).arg(frame.height())) != Answer::Yes)
        return plan;
    resize = true;
    return planFor(picture.value(), size);
}

// The picture's indices, as they are when its colours are the game's, else
// (with the user's consent) its colours matched to the game palette. An empty
// error means the user declined.
Result<IndexedImage> Import::pixelsToImport(const ImportPlan& plan)
{
    switch (plan.action) {
    case ImportAction::Keep:
        return plan.indices;
    case ImportAction::NeedsMatching:
        return askToMatch(plan);
    case ImportAction::Refuse:
        break;
    }
    return Error{plan.reason};
}

// Shows the match under "With:" and asks; a picture with indices of its own
// may keep them instead.
Result<IndexedImage> Import::askToMatch(const ImportPlan& plan)
{
    m_importImage->setPicture(toQImage(plan.match.image, m_source.game));
    const QString counts = matchCounts(plan.match) + QLatin1Char('.');
    if (plan.fit == ColourFit::ColoursOnly) {
        if (askYesNo(this, QStringLiteral("The picture has no palette: its colours will be matched to the game's.\r%1\r\r"
                                          "Import the matched picture shown under \"With:\"?").arg(counts)) != Answer::Yes)
            return Error{};
        return plan.match.image;
    }
    const Answer answer = askYesNoCancel(this, QStringLiteral("The picture's palette is not the game's.\r%1\r\r"
                                                              "Yes imports the matched picture shown under \"With:\"; "
                                                              "No keeps the picture's own indices.").arg(counts));
    if (answer == Answer::Cancel)
        return Error{};
    return answer == Answer::Yes ? plan.match.image : plan.indices;
}

// Where the destination frame lies now, as the file holds it.
Result<FrameLocation> Import::destinationLocation(int frame) const
{
    const Result<PixDocumentPtr> pix = PixDocument::open(m_source.pixPath, DocumentBytes::Mapped);
    if (!pix)
        return Error{pix.error()};
    if (frame >= pix.value()->frameCount())
        return Error{QStringLiteral("The frame is no longer in the file.")};
    return pix.value()->location(frame);
}

void Import::importFrame()
{
    const int frame = destinationFrame();
    const QString bmp = m_file1->fileName().isEmpty() ? QString() : m_file1->filePath();
    if (frame < 0 || bmp.isEmpty()) {
        showStop(this, frame < 0 ? QStringLiteral("There is no frame named %1 in this file.").arg(m_combo1->currentText())
                                 : QStringLiteral("Choose the BMP file to import first."));
        return;
    }
    const Result<FrameLocation> target = destinationLocation(frame);
    if (!target) {
        showStop(this, target.error());
        return;
    }
    // The first frame's row length and height, as the file holds them.
    if (frame == 0)
        showMessage(this, QStringLiteral(" %1 %2").arg(target->rowLength).arg(target->height));
    const Result<QByteArray> file = readWholeFile(bmp);
    if (!file) {
        showStop(this, file.error());
        return;
    }
    bool resize = false;
    const Result<IndexedImage> pixels = pixelsToImport(planWithResize(file.value(), target.value(), resize));
    if (!pixels) {
        if (!pixels.error().isEmpty())
            showStop(this, pixels.error());
        return;
    }
    if (Status written = writeFrame(frame, pixels.value(), resize); !written) {
        showStop(this, written.error());
        return;
    }
    if (!resize) {
        showMessage(this, QString::fromLatin1(kImported));
        return;
    }
    // The frame on show no longer has the size the file gives it.
    chooseFrame(frame);
    showMessage(this, QStringLiteral("Frame successfully resized to %1 x %2 and imported.\r\rWarning:\r"
                                     "The game may expect its old size, %3 x %4!")
                          .arg(pixels->width).arg(pixels->height).arg(target->rowLength).arg(target->height));
}

// Only the pixel bytes change, unless the frame takes the picture's size:
// then its size fields and block lengths follow, in the same locked,
// backed-up rewrite.
Status Import::writeFrame(int frame, const IndexedImage& pixels, bool resize) const
{
    BusyCursor busy;
    if (!resize)
        return rewriteFramePixels(m_source.pixPath, frame, pixels);
    return runWholeRewrite(FileOps::system(), m_source.pixPath,
                           [&](QByteArrayView file) { return replaceFrame(file, frame, pixels); });
}

} // namespace quill
