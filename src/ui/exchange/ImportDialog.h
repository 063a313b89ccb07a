#pragma once

#include "core/exchange/FrameImport.h"
#include "core/exchange/ImportPlan.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"
#include "core/pix/Result.h"

#include <QDialog>
#include <QByteArrayView>
#include <QImage>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace quill {

class DirList;
class DriveList;
class FileList;
class StretchImage;

// What the import window needs of the main window: its frame list, the
// picture on show, and a way to show another frame there.
struct ImportSource {
    QString pixPath;
    QStringList frameNames;
    int currentFrame = 0;
    QImage picture;
    Palette game;                               // the palette in use at gamma 0, what the frame's indices mean
    std::function<QImage(int frame)> showFrame; // renders frame k in the main window, returns its picture
};

// "Import from BMP": replaces a frame's pixels with those of a BMP or PNG
// picture, by the import planner's rule; this window only asks and tells.
// Several imports can be made in one opening.
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImportDialog(ImportSource source, QWidget* parent = nullptr);

private:
    void buildPictures();
    void buildSourceGroup();
    void chooseFrame(int k);
    void showSourceImage(const QString& bmpPath);
    void importFrame();
    Result<FrameLocation> destinationLocation(int frame) const;
    const ImportPlan& planFor(FrameImport& import, QSize frame) const;
    Result<FrameImport> decideImport(QByteArrayView file, const FrameLocation& target);
    Result<ImportPlan> writeFrame(int frame, const QByteArray& name, const FrameImport& import) const;
    int destinationFrame() const;

    ImportSource m_source;
    StretchImage* m_originalImage = nullptr;
    StretchImage* m_importImage = nullptr;
    QImage m_swapImage;
    QComboBox* m_frameList = nullptr;
    DriveList* m_driveList = nullptr;
    DirList* m_folderList = nullptr;
    FileList* m_fileList = nullptr;
    QPushButton* m_importButton = nullptr;
    QComboBox* m_fileType = nullptr;
    QCheckBox* m_dither = nullptr;
};

} // namespace quill
