#pragma once

#include "core/exchange/ImportPlan.h"
#include "core/exchange/SetExport.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"
#include "core/pix/Result.h"
#include "core/pix/Version.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtPlugin>

#include <optional>

namespace quill {

// What pictures need beyond the core's own BMP code: Qt Gui's PNG and colour
// BMP codecs and its scaling. The windowed program links them in; the command
// line loads them as a Qt plugin on first need, so that its other commands
// start on Qt Core alone. Plugin and program share one core library, so C++
// types cross freely.
class PictureCodecs {
public:
    virtual ~PictureCodecs() = default;
    // Any picture this program reads (see decodePicture).
    virtual Result<DecodedPicture> decodePicture(QByteArrayView file) const = 0;
    // An indexed PNG of the frame, its PLTE all 256 entries of `colourTable`,
    // with a transparent entry when asked (see encodeIndexedPngWith).
    virtual Result<QByteArray> encodeIndexedPng(const IndexedImage& image, QByteArrayView colourTable,
                                                std::optional<quint8> transparentIndex) const = 0;
    virtual FrameFileFormat pngFileFormat() const = 0;
    virtual Result<QByteArray> encodeSwatchPng(const Palette& palette) const = 0;
    virtual Status writeThumbnail(const QString& pixPath, const QString& outPng, int size) const = 0;
};

// The pictures the core reads on its own: BMP files of palette indices (1, 2,
// 4 or 8 bits per pixel), and the refusal of a file that is neither a BMP nor
// a PNG. Nothing for a PNG or a BMP of colours, which take the codecs.
std::optional<Result<DecodedPicture>> decodeOwnPicture(QByteArrayView file);
// The same from a file read whole, whose buffer may become the pixels; it
// is left as it was when the result is none.
std::optional<Result<DecodedPicture>> decodeOwnPicture(QByteArray&& file);

// Whether a file starts as a PNG does.
bool isPngFile(QByteArrayView file);

} // namespace quill

// The interface's name carries the program's version: a plugin left from
// another version names another interface, and is refused before any of its
// functions is called. The part before the version tells such a plugin from
// a file that is no codecs plugin at all.
#define QUILLMARK_PICTURE_CODECS_FAMILY "org.quillmark.PictureCodecs/"
#define QUILLMARK_PICTURE_CODECS_IID QUILLMARK_PICTURE_CODECS_FAMILY QUILLMARK_VERSION_TEXT
Q_DECLARE_INTERFACE(quill::PictureCodecs, QUILLMARK_PICTURE_CODECS_IID)
