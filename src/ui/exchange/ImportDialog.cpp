#include "ui/exchange/ImportDialog.h"

#include "core/exchange/ImportPlan.h"
#include "core/exchange/PixRewrite.h"
#include "core/exchange/RewriteSteps.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/DialogParts.h"
#include "ui/common/FileChooser.h"
#include "ui/exchange/ImportQuestions.h"
#include "ui/common/FileLists.h"
#include "ui/common/LockWait.h"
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

// A caption too wide for the box's column breaks at its last space that
// fits, so the whole of it shows in the design's width in any font.
void fitCaption(QCheckBox* box, const QString& caption)
{
    box->setText(caption);
    const int room = box->width();
    for (qsizetype space = caption.lastIndexOf(QLatin1Char(' ')); space > 0 && box->sizeHint().width() > room;
         space = caption.lastIndexOf(QLatin1Char(' '), space - 1))
        box->setText(caption.left(space) + QLatin1Char('\n') + caption.mid(space + 1));
    box->resize(room, std::max(box->height(), box->sizeHint().height()));
}

} // namespace

ImportDialog::ImportDialog(ImportSource source, QWidget* parent) : QDialog(parent), m_source(std::move(source))
{
    setObjectName(QStringLiteral("Import"));
    setWindowTitle(QStringLiteral("Import from BMP"));
    makeFixedDialog(this, 7455, 4245);
    setWindowFlag(Qt::WindowCloseButtonHint, true);
    buildPictures();
    buildSourceGroup();
    centreOnScreen(this);
}

void ImportDialog::buildPictures()
{
    dialogLabel(this, "Label2", QStringLiteral("Replace:"), 120, 60, 2175);
    m_originalImage = borderedImage(this, "OriginalImage", 120, 300);
    m_originalImage->setPicture(m_source.picture);
    dialogLabel(this, "Label1", QStringLiteral("With:"), 120, 2130, 2175);
    m_importImage = borderedImage(this, "ImportImage", 120, 2370);

    auto* destinationBox = placed(new QGroupBox(QStringLiteral("Destination Frame:"), this), "Frame2", 2400, 60, 2175, 735);
    m_frameList = named(new QComboBox(destinationBox), "Combo1");
    m_frameList->setEditable(true);
    m_frameList->setInsertPolicy(QComboBox::NoInsert);
    m_frameList->setGeometry(px(120), px(300), px(1935), px(315));
    m_frameList->addItems(m_source.frameNames);
    m_frameList->setCurrentIndex(m_source.currentFrame);
    auto* note = wrappedLabel(this, "Label3", QStringLiteral("(Images will NOT appear stretched in the game)"), 2400, 960, 2175, 735);
    note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // For pictures whose colours must be matched to the game's palette.
    m_dither = placed(new QCheckBox(this), "DitherCheck", 2400, 1800, 2175, 255);
    fitCaption(m_dither, QStringLiteral("&Dither matched colours"));
    connect(m_frameList, &QComboBox::activated, this, &ImportDialog::chooseFrame);
}

void ImportDialog::buildSourceGroup()
{
    auto* sourceBox = placed(new QGroupBox(QStringLiteral("Source File:"), this), "Frame1", 4680, 60, 2655, 4020);
    m_driveList = placed(new DriveList(sourceBox), "Drive1", 120, 300, 2415, 315);
    m_folderList = placed(new DirList(sourceBox), "Dir1", 120, 660, 2415, 1335);
    m_fileList = placed(new FileList(QStringLiteral("*.bmp"), sourceBox), "File1", 120, 2040, 2415, 735);
    // Every kind of picture the import takes, BMP and PNG, unless the user narrows it.
    m_fileType = placed(new QComboBox(sourceBox), "FileType", 120, 2820, 2415, 315);
    const QList<FileType> types = pictureFileTypes();
    for (const FileType& type : types)
        m_fileType->addItem(type.label);
    m_fileList->setPatterns(types.first().patterns);
    connect(m_fileType, &QComboBox::currentIndexChanged, this, [this, types](int k) {
        if (k >= 0 && k < types.size())
            m_fileList->setPatterns(types[k].patterns);
    });
    m_importButton = dialogButton(sourceBox, "ImportButton", QStringLiteral("&Import"), 120, 3240, 735);
    auto* importSet = dialogButton(sourceBox, "ImportSetButton", QStringLiteral("Import &Set"), 900, 3240, 855);
    auto* close = dialogButton(sourceBox, "CancelButton", QStringLiteral("Close"), 1800, 3240, 735);
    m_importButton->setEnabled(false);
    importSet->setEnabled(false);

    followDrives(this, m_driveList, m_folderList);
    connect(m_folderList, &DirList::pathChanged, m_fileList, &FileList::setPath);
    connect(m_fileList, &FileList::fileClicked, this, [this] {
        m_importButton->setEnabled(true);
        showSourceImage(m_fileList->filePath());
    });
    connect(m_importButton, &QPushButton::clicked, this, &ImportDialog::importFrame);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_folderList->setPath(QDir::currentPath());
    m_driveList->showDriveOf(QDir::currentPath());
}

void ImportDialog::chooseFrame(int k)
{
    if (m_source.showFrame)
        m_originalImage->setPicture(m_source.showFrame(k));
}

// A file the picture loader cannot read leaves both pictures as they were;
// the import itself judges the file on its own.
void ImportDialog::showSourceImage(const QString& bmpPath)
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
int ImportDialog::destinationFrame() const
{
    const int chosen = m_frameList->currentIndex();
    if (chosen >= 0 && m_frameList->itemText(chosen) == m_frameList->currentText())
        return chosen;
    return m_frameList->findText(m_frameList->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

const ImportPlan& ImportDialog::planFor(FrameImport& import, QSize frame) const
{
    BusyCursor busy;
    return import.planFor(frame);
}

// Everything asked before the lock: for a picture of another size, on the
// user's word, a frame of the picture's size, whose colours are judged
// exactly as a same-size picture's would be; then whether other colours are
// matched or kept. The file is decoded once.
Result<FrameImport> ImportDialog::decideImport(QByteArrayView file, const FrameLocation& target)
{
    Result<DecodedPicture> picture = Error{};
    {
        BusyCursor busy;
        picture = decodePicture(file);
    }
    if (!picture)
        return Error::refused(picture.error());
    const Dithering dithering = m_dither->isChecked() ? Dithering::FloydSteinberg : Dithering::None;
    FrameImport import{std::move(picture).value(), m_source.game, ImportChoice{ColourChoice::Match, dithering}};
    const QSize frame(target.rowLength, target.height);
    const ImportPlan& plan = planFor(import, frame);
    if (plan.refusal == Refusal::SizeDiffers && plan.pictureSize.isValid() && askToResize(this, plan.pictureSize, frame)) {
        import.resize = true;
        planFor(import, plan.pictureSize);
    }
    if (import.plan.action == ImportAction::Refuse)
        return Error::refused(import.plan.reason);
    if (import.plan.action == ImportAction::NeedsMatching) {
        m_importImage->setPicture(toQImage(import.plan.match.image, m_source.game));
        const Result<ColourChoice> colours = askColourChoice(this, import.plan, QStringLiteral("under \"With:\""));
        if (!colours)
            return colours.failure();
        if (colours.value() == ColourChoice::KeepIndices) {
            import.choice.colours = ColourChoice::KeepIndices;
            planFor(import, import.planned);
        }
    }
    return import;
}

// Where the destination frame lies now, as the file holds it.
Result<FrameLocation> ImportDialog::destinationLocation(int frame) const
{
    const Result<PixDocumentPtr> pix = PixDocument::open(m_source.pixPath, DocumentBytes::Mapped);
    if (!pix)
        return pix.failure();
    if (frame >= pix.value()->frameCount())
        return Error{QStringLiteral("The frame is no longer in the file.")};
    return pix.value()->location(frame);
}

void ImportDialog::importFrame()
{
    const int frame = destinationFrame();
    const QString bmp = m_fileList->fileName().isEmpty() ? QString() : m_fileList->filePath();
    if (frame < 0 || bmp.isEmpty()) {
        showStop(this, frame < 0 ? QStringLiteral("There is no frame named %1 in this file.").arg(m_frameList->currentText())
                                 : QStringLiteral("Choose the picture file to import first."));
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
    const Result<FrameImport> import = decideImport(file.value(), target.value());
    if (!import) {
        if (!import.failure().isCancelled())
            showStop(this, import.error());
        return;
    }
    if (!waitWhileFileBusy(this, m_source.pixPath))
        return;
    const Result<ImportPlan> written = writeFrame(frame, target->name, import.value());
    if (!written || written->action == ImportAction::Refuse) {
        showStop(this, written ? written->reason : written.error());
        return;
    }
    if (!import->resize) {
        showMessage(this, QString::fromLatin1(kImported));
        return;
    }
    // The frame on show no longer has the size the file gives it.
    chooseFrame(frame);
    const IndexedImage& pixels = written->pixels();
    showMessage(this, QStringLiteral("Frame successfully resized to %1 x %2 and imported.\r\rWarning:\r"
                                     "The game may expect its old size, %3 x %4!")
                          .arg(pixels.width).arg(pixels.height).arg(target->rowLength).arg(target->height));
}

// Only the pixel bytes change, unless the frame takes the picture's size:
// then its size fields and block lengths follow, in the same locked,
// backed-up rewrite. The frame is found again by its name in what the lock
// lets this read: another program may have moved it meanwhile.
Result<ImportPlan> ImportDialog::writeFrame(int frame, const QByteArray& name, const FrameImport& import) const
{
    BusyCursor busy;
    return importUnderLock(m_source.pixPath, [&](const PixDocument& file) { return frameNamed(file, frame, name); }, import);
}

} // namespace quill
