/*
 * Builds the main window from hand-placed widgets, connects them, runs the start-up load and lays
 * the window out again after each resize. The folder list leads the browsing: a change of its path
 * moves the file list and the drive list, and a click in the file list goes to selectFile. The
 * hidden m_pixImage holds the picture that both the zoomed view and the full-screen window are
 * made from. Zoom changes from the bar or the pop-up menu end in layoutView. The controls must be
 * built before they are connected, and load runs on the finished window.
 */
#include "ui/main/MainWindow.h"

#include "ui/common/DialogParts.h"
#include "ui/common/DrawnParts.h"
#include "ui/common/FileLists.h"
#include "ui/main/FrameCombo.h"
#include "ui/main/FullScreen.h"
#include "ui/main/ImageView.h"
#include "ui/main/OtherProgramEdit.h"
#include "ui/main/PaletteExportAction.h"
#include "ui/main/StatusStrip.h"
#include "ui/common/Twips.h"
#include "ui/common/WindowFonts.h"
#include "ui/game/GameLaunch.h"
#include "ui/game/GameLocator.h"
#include "ui/game/OptionsDialog.h"
#include "ui/help/AboutDialog.h"
#include "core/pix/GamePaths.h"
#include "core/pix/Version.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>

namespace quill {

namespace {

// These sizes are in twips and must go through px() or placeTwips() before they reach Qt. The 280
// and 13 in applyResizeRules are pixels already.
constexpr int kDesignWidth = 9480;
constexpr int kDesignHeight = 6105;
constexpr int kButtonWidth = 975;
constexpr int kButtonHeight = 375;
constexpr int kMessageHeight = 255;
constexpr int kLaunchHeight = 615;

// Takes its position in twips. No layout manager is at work here, so the label gets its size from
// adjustSize, after the font is set.
QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    auto* result = named(new QLabel(text, parent), name);
    result->setFont(regularFont());
    result->move(px(left), px(top));
    result->adjustSize();
    return result;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, int left, int top,
                    int width = kButtonWidth, int height = kButtonHeight)
{
    auto* result = named(new QPushButton(text, parent), name);
    result->setFont(regularFont());
    placeTwips(result, left, top, width, height);
    // The width is read back in pixels, so this has to follow placeTwips. The 8 pixels taken off
    // keep the caption clear of the button's edges.
    narrowToFit(result, text, result->width() - 8);
    return result;
}

// Makes a horizontal bar that rests at its minimum and stays disabled until enableFileControls.
// The value is set before connectControls runs, so no zoom or gamma handler is called for it.
QScrollBar* bar(QWidget* parent, const char* name, int minimum, int maximum, int small, int large, int left)
{
    auto* result = named(new QScrollBar(Qt::Horizontal, parent), name);
    result->setRange(minimum, maximum);
    result->setSingleStep(small);
    result->setPageStep(large);
    result->setValue(minimum);
    result->setEnabled(false);
    placeTwips(result, left, 30, 975, 255);
    return result;
}

// A folder there with the name as typed, letter for letter: where folders are
// found whatever their case, only the disk's own spelling counts.
bool isFolderAsTyped(const QFileInfo& info)
{
    // On Windows isDir also accepts a name in the wrong case, so the name is then looked up, case
    // and all, in its parent's listing. Elsewhere the answer of isDir is enough.
    if (!info.isDir())
        return false;
#ifdef Q_OS_WIN
    // A drive root, or a path without a last name, has no entry in a parent folder to compare
    // with, so its existence settles it.
    if (info.fileName().isEmpty() || info.isRoot())
        return true;
    return QDir(info.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).contains(info.fileName());
#else
    return true;
#endif
}

// Only the file's own name is upper-cased and given ".PIX"; the parts past
// the deepest folder that exists as typed are found without regard to case. A
// relative folder lies under the file list's, where a bare name is looked for.
QString commandLinePixPath(const QString& typed, const QString& listFolder)
{
    // Either kind of slash ends the folder part. With no slash both searches give -1, so the
    // folder is empty, the whole text is the file name and the base becomes the list's folder.
    const qsizetype cut = std::max(typed.lastIndexOf(QLatin1Char('/')), typed.lastIndexOf(QLatin1Char('\\')));
    const QString folder = QString(typed.left(cut + 1)).replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString rest = typed.mid(cut + 1).toUpper();
    // The name is in capitals by now, so "car.pix" already ends in ".PIX" and gets no second one,
    // while "car.dat" becomes "CAR.DAT.PIX".
    if (!rest.endsWith(QLatin1String(".PIX")))
        rest += QLatin1String(".PIX");
    QString base = QDir::cleanPath(QDir::isAbsolutePath(folder) ? folder : listFolder + QLatin1Char('/') + folder);
    // Moves trailing folders from base to the front of rest until base exists as typed. With "/g"
    // as the list's folder, "Sub\car" gives base "/g/Sub" and rest "CAR.PIX"; if there is no
    // "Sub", they become "/g" and "Sub/CAR.PIX". A root is its own parent, which is what ends the
    // loop when nothing on the way exists.
    for (QFileInfo info(base); !isFolderAsTyped(info) && info.path() != base; info.setFile(base)) {
        rest = info.fileName() + QLatin1Char('/') + rest;
        base = info.path();
    }
    return resolveGamePath(base, rest);
}

} // namespace

// The state is kept by reference and must outlive the window. buildContainer has to run before
// buildImageOps, which connects menu items to the Import and Export buttons, and connectControls
// needs the widgets of all three.
MainWindow::MainWindow(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("Form1"));
    setFont(boldFont());
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(colours);
    setAutoFillBackground(true);
    // Qt holds back the resize event of a window that is not yet shown, so this does not reach
    // applyResizeRules while the child pointers are still null. The constructor calls it directly
    // once everything is built.
    resize(px(kDesignWidth), px(kDesignHeight));

    m_otherEdit = new OtherProgramEdit(this);
    buildTopControls();
    buildContainer();
    buildImageOps();
    connectControls();
    connect(&m_document, &DocumentHolder::changedOnDisk, this, &MainWindow::showChangedFile);
    applyResizeRules();
    setAcceptDrops(true);
}

// Work kept for the first paint is still done when the window goes unpainted.
MainWindow::~MainWindow()
{
    waitForRendering();
}

void MainWindow::buildTopControls()
{
    m_viewBorder = named(new QWidget(this), "Border1");
    m_dimensions = label(m_viewBorder, "IDim", QStringLiteral("Dimensions: 0x0"), 120, 60);
    // The caption may take only the gap up to the zoom bar: from 1800 to 2280 twips, less 2
    // pixels. The gamma caption below is fitted the same way.
    narrowToFit(label(m_viewBorder, "Label1", QStringLiteral("Zoom:"), 1800, 60), QStringLiteral("Zoom:"), px(2280 - 1800) - 2);
    // The limits 1 and 5 are repeated in showImageOps, where they grey the zoom items; change them
    // together.
    m_zoom = bar(m_viewBorder, "Zoom", 1, 5, 1, 1, 2280);
    m_zoomAmount = label(m_viewBorder, "ZoomAmount", QStringLiteral("(1x)"), 3255, 60);
    narrowToFit(label(m_viewBorder, "Label4", QStringLiteral("Gamma:"), 3720, 60), QStringLiteral("Gamma:"), px(4320 - 3720) - 2);
    m_gamma = bar(m_viewBorder, "GammaLevel", 1, 50, 5, 10, 4320);
    m_view = new ImageView(m_viewBorder);
    m_view->move(px(120), px(360));
    // Never on show itself: it keeps the picture at its own size, so that each zoom starts from
    // the original pixels and not from an enlarged copy.
    m_pixImage = named(new PictureBox(m_viewBorder), "PIXImage");
    m_pixImage->hide();
}

void MainWindow::buildContainer()
{
    m_container = named(new QGroupBox(QStringLiteral("PIX File"), this), "Container");
    useEtchedFrame(m_container);
    placeTwips(m_container, 5400, 30, 4095, 5805);
    QWidget* box = m_container;
    m_exportButton = button(box, "ExportButton", QStringLiteral("&Export"), 120, 240);
    m_exportSetButton = button(box, "ExportSetButton", QStringLiteral("Export &Set"), 1080, 240);
    m_restoreButton = button(box, "RestoreButton", QStringLiteral("&Restore"), 2040, 240);
    m_importButton = button(box, "ImportButton", QStringLiteral("&Import..."), 3000, 240);
    m_driveList = named(new DriveList(box), "Drive");
    placeTwips(m_driveList, 120, 720, 1935, 315);
    // The two palette buttons share the group box as parent, which is what makes Qt treat them as
    // exclusive.
    m_defaultPalette = named(new QRadioButton(QStringLiteral("Default &Palette"), box), "Option1");
    m_menuPalette = named(new QRadioButton(QStringLiteral("&Menu Palette"), box), "Option2");
    for (QRadioButton* option : {m_defaultPalette, m_menuPalette})
        option->setFont(regularFont());
    placeTwips(m_defaultPalette, 2160, 720, 1815, 255);
    placeTwips(m_menuPalette, 2160, 960, 1815, 255);
    m_defaultPalette->setChecked(true);
    m_folderList = named(new DirList(box), "Dir1");
    placeTwips(m_folderList, 120, 1200, 1935, 2730);
    m_fileList = named(new FileList(QStringLiteral("*.pix"), box), "File");
    m_fileList->setFont(regularFont());
    placeTwips(m_fileList, 2160, 1200, 1815, 2790);
    label(box, "Label2", QStringLiteral("Frame:"), 1560, 4095);
    m_frameList = named(new FrameCombo(box), "Combo1");
    m_frameList->setFont(regularFont());
    placeTwips(m_frameList, 2160, 4080, 1815, 315);
    m_editButton = button(box, "EditButton", QStringLiteral("E&dit"), 120, 4440);
    m_fullScreenButton = button(box, "FullScreenButton", QStringLiteral("&Full Screen"), 1200, 4440);
    m_previewButton = button(box, "PreviewButton", QStringLiteral("&Preview Frames"), 2280, 4440, 1575, 375);
    m_optionsButton = button(box, "OptionsButton", QStringLiteral("&Options"), 120, 4920);
    m_launchButton = button(box, "LaunchButton", QStringLiteral("&Launch Carmageddon"), 2280, 4920, 1575, kLaunchHeight);
    m_message = named(new StatusStrip(box), "Message");
    m_message->setFont(regularFont());
    placeTwips(m_message, 120, 5520, 3855, kMessageHeight);

    // These wait for enableFileControls. The drive, folder and file lists stay usable, since a
    // file is chosen through them, and so do the palette, Options and Launch buttons.
    for (QWidget* control : std::initializer_list<QWidget*>{m_frameList, m_exportButton, m_exportSetButton, m_importButton, m_editButton,
                                                            m_restoreButton, m_previewButton, m_fullScreenButton})
        control->setEnabled(false);
}

void MainWindow::buildImageOps()
{
    m_imageOps = named(new QMenu(QStringLiteral("&Image Options"), this), "ImageOps");
    auto item = [this](const char* name, const QString& caption) {
        QAction* action = m_imageOps->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    m_zoomOutItem = item("ZoomOutItem", QStringLiteral("&Zoom Out"));
    m_zoomInItem = item("ZoomInItem", QStringLiteral("Zoom &In"));
    QAction* fullScreen = item("ViewFullScreenItem", QStringLiteral("&View Full Screen"));
    m_imageOps->addSeparator()->setObjectName(QStringLiteral("DashItem"));
    QAction* importItem = item("ImportItem", QStringLiteral("Import Frame"));
    QAction* exportItem = item("ExportItem", QStringLiteral("Export Frame"));
    // The palettes are always there (grey without a game), so the item always is.
    QAction* paletteItem = item("ExportPaletteItem", QStringLiteral("Export Palette..."));
    m_otherProgramItem = item("OtherProgramItem", QStringLiteral("Edit in Other Program..."));
    buildFrameItems();
    m_imageOps->addSeparator()->setObjectName(QStringLiteral("AnotherDashItem"));
    item("SetTileItem", QStringLiteral("Set As Wallpaper (&Tiled)"))->setEnabled(false);
    item("SetCenterItem", QStringLiteral("Set As Wallpaper (&Centered)"))->setEnabled(false);

    // The zoom items only move the bar, whose valueChanged signal does the rest, so the bar, its
    // caption and the view stay in step. The bar clamps a value outside its range.
    connect(m_zoomOutItem, &QAction::triggered, this, [this] { m_zoom->setValue(m_zoom->value() - 1); });
    connect(m_zoomInItem, &QAction::triggered, this, [this] { m_zoom->setValue(m_zoom->value() + 1); });
    connect(fullScreen, &QAction::triggered, this, &MainWindow::showFullScreen);
    connect(m_otherProgramItem, &QAction::triggered, this, &MainWindow::editInOtherProgram);
    // click() does nothing on a disabled button, so these items follow the state of the buttons
    // they stand for.
    connect(importItem, &QAction::triggered, m_importButton, &QPushButton::click);
    connect(exportItem, &QAction::triggered, m_exportButton, &QPushButton::click);
    connect(paletteItem, &QAction::triggered, this,
            [this] {
        // The state is read when the item is chosen, so the palette and folder are those in force
        // at that moment, not those at start-up.
        exportPaletteFromMenu(this, m_state.exportPalette(), m_state.paletteIndex, *m_message, askPaletteFile, &m_state.lastExportDir);
    });
}

void MainWindow::connectControls()
{
    connect(m_driveList, &DriveList::driveChanged, this, [this](const QString& root) {
        if (!m_folderList->setPath(root)) {
            clearMessage();
            m_message->print(QStringLiteral("Error reading Drive"));
        }
    });
    // openPixFile relies on this connection: it sets only the folder list's path and then picks a
    // name in the file list, which must be showing that folder by then.
    connect(m_folderList, &DirList::pathChanged, this, [this](const QString& path) {
        m_fileList->setPath(path);
        m_driveList->showDriveOf(path);
    });
    connect(m_fileList, &FileList::fileClicked, this, &MainWindow::selectFile);
    // clicked answers the user, not setChecked, so code can set the buttons without running
    // choosePalette.
    connect(m_defaultPalette, &QRadioButton::clicked, this, [this] { choosePalette(PaletteKind::Default); });
    connect(m_menuPalette, &QRadioButton::clicked, this, [this] { choosePalette(PaletteKind::Menu); });
    connect(m_gamma, &QScrollBar::valueChanged, this, &MainWindow::gammaChanged);
    connect(m_zoom, &QScrollBar::valueChanged, this, &MainWindow::zoomChanged);
    // These are direct calls within one thread, so indexFrames has returned before the list drops
    // down or the key is handled.
    connect(m_frameList, &FrameCombo::aboutToDropDown, this, &MainWindow::indexFrames);
    connect(m_frameList, &FrameCombo::keyPressed, this, &MainWindow::indexFrames);
    // activated also comes when the entry already on show is picked again; the test spares a
    // second rendering.
    connect(m_frameList, &QComboBox::activated, this, [this](int k) {
        if (k != m_currentFrame)
            renderEntry(k);
    });
    connect(m_frameList, &FrameCombo::nameEntered, this, &MainWindow::renderFrameNamed);
    connect(m_view->stretchImage(), &StretchImage::pressed, this, &MainWindow::showImageOps);
    connect(m_view->stretchImage(), &StretchImage::dragStarted, this, &MainWindow::dragFrameOut);
    connect(m_fullScreenButton, &QPushButton::clicked, this, &MainWindow::showFullScreen);
    connectPanelButtons();
    // The Options window is loaded once and only hidden afterwards.
    connect(m_optionsButton, &QPushButton::clicked, this, [this] {
        // The dialog is found again as a child of this window, so no member points to it. Its
        // signal is connected only on creation; doing so at each click would make pointAtGame run
        // several times for one change.
        auto* options = findChild<OptionsDialog*>(QString(), Qt::FindDirectChildrenOnly);
        if (!options) {
            options = new OptionsDialog(m_state, this);
            connect(options, &OptionsDialog::gameDirChanged, this, &MainWindow::pointAtGame);
        }
        options->exec();
    });
    connect(m_launchButton, &QPushButton::clicked, this, [this] { launchGame(m_state, this); });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Stopped first, because the About window's exec holds up the closing until the user dismisses
    // it.
    m_otherEdit->stop();
    if (m_state.settings.showAbout == 1) {
        AboutDialog about(this);
        about.exec();
    }
    QWidget::closeEvent(event);
}

StartupOutcome MainWindow::load(const QString& executableDir, const QString& commandLine)
{
    setWindowTitle(QStringLiteral("Quillmark - ") + QLatin1String(kVersionText));
    centreOnScreen(this);
    const StartupOutcome outcome = locateGameAtStartup(m_state, executableDir, this);
    // The program's folder is the current one, where the file choosers start.
    if (!m_state.appDir.isEmpty())
        QDir::setCurrent(m_state.appDir);
    // Without a located game nothing below runs: no palettes are loaded and the command line is
    // not looked at. The current folder has been set by then in either case.
    if (outcome != StartupOutcome::Located)
        return outcome;
    // Comes before openCommandLineFile, which looks up a bare or relative name under the folder
    // the file list shows.
    pointAtGame();
    m_state.gammaValue = 0;
    m_state.loadPalettes();
    openCommandLineFile(commandLine);
    return outcome;
}

// Runs at start-up and again when the Options window reports another game folder. If no pixelmap
// folder is found, the lists stay where they are.
void MainWindow::pointAtGame()
{
    const Result<QString> pixelmap = pixelmapDirFor(m_state.carmaDir());
    if (pixelmap)
        m_folderList->setPath(pixelmap.value());
}

void MainWindow::openCommandLineFile(const QString& commandLine)
{
    const QString name = commandLine.trimmed();
    if (name.isEmpty())
        return;
    // A file manager or the desktop entry passes a full path: that very file,
    // whatever its case, on a file system that tells cases apart.
    if (QFileInfo(name).isFile() && openPixFile(QFileInfo(name).absoluteFilePath()))
        return;
    const QString path = commandLinePixPath(name, m_fileList->path());
    if (openPixFile(path))
        return;
    enableFileControls();
    clearMessage();
    m_message->print(QStringLiteral("File not found: %1").arg(QDir::toNativeSeparators(path)));
}

bool MainWindow::openPixFile(const QString& path)
{
    const QFileInfo info(path);
    // The order matters: the name can be selected only once the lists show its folder. When that
    // last step fails, the folder list has already moved and is not put back.
    if (!info.isFile() || !m_folderList->setPath(info.absolutePath()) || !m_fileList->setFileName(info.fileName()))
        return false;
    // The outcome of showing the file is not passed on: true means that it was found and selected
    // in the list.
    selectFile();
    return true;
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyResizeRules();
}

// Each step is applied whatever the window's size: a negative or tiny size is
// simply clamped by the toolkit, as the old one skipped what it could not set.
void MainWindow::applyResizeRules()
{
    m_viewBorder->setGeometry(0, 0, width(), height());
    m_container->setGeometry(width() - 280, m_container->y(), m_container->width(), std::max(0, height() - 13));
    // The panel's foot is stacked from the bottom up: the message strip, then the launch button
    // above it. At 15 twips to the pixel, a window 407 high has a panel of 394, the strip at 394 -
    // 17 - 4 = 373 and the button at 373 - 41 - 2 = 330.
    const int messageTop = m_container->height() - px(kMessageHeight) - px(60);
    m_message->move(m_message->x(), messageTop);
    m_launchButton->move(m_launchButton->x(), messageTop - px(kLaunchHeight) - px(30));
    // Has to come last, as it reads the panel's new left edge.
    layoutView();
}

void MainWindow::layoutView()
{
    // m_viewBorder sits at 0,0 of the window, so the view's position, the window's height and the
    // panel's left edge share one set of coordinates and can be compared directly.
    m_view->layoutView(m_pixImage->picture(), m_zoom->value(), height(), m_container->x());
}

void MainWindow::zoomChanged(int value)
{
    m_zoomAmount->setText(QStringLiteral("(%1x)").arg(value));
    m_zoomAmount->adjustSize();
    layoutView();
}

void MainWindow::enableFileControls()
{
    // Besides the controls buildContainer disabled, this includes the zoom and gamma bars, which
    // bar() left disabled.
    for (QWidget* control : std::initializer_list<QWidget*>{m_frameList, m_zoom, m_gamma, m_exportButton, m_exportSetButton, m_importButton,
                                                            m_editButton, m_restoreButton, m_previewButton, m_fullScreenButton})
        control->setEnabled(true);
}

void MainWindow::showImageOps(Qt::MouseButton button, const QPoint& globalPos)
{
    // The Export button's state stands for that of all the file controls, so there is no menu
    // before they are enabled.
    if (button != Qt::RightButton || !m_exportButton->isEnabled())
        return;
    m_zoomOutItem->setEnabled(m_zoom->value() != 1);
    m_zoomInItem->setEnabled(m_zoom->value() != 5);
    captionOtherProgramItem();
    enableFrameItems();
    // popup returns at once without waiting for a choice, so the items must have their states and
    // captions before it. They are refreshed at each opening.
    m_imageOps->popup(globalPos);
}

void MainWindow::showFullScreen()
{
    // The window deletes itself on closing, so no pointer to it is kept. As a child it also goes
    // when the main window does.
    auto* window = new FullScreen(m_pixImage->picture(), this);
    window->showFullScreen();
}

void MainWindow::clearMessage()
{
    m_message->clearMessage();
}

} // namespace quill
