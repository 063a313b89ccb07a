#pragma once

#include "core/exchange/ImportPlan.h"
#include "core/exchange/SetExport.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace quill {

// What pictures need beyond the core's own BMP code: Qt Gui's PNG and colour
// BMP codecs and its scaling. The windowed program links them in; the command
// line loads them as a module on first need, so that its other commands start
// on Qt Core alone. Module and program come from one build, so C++ types
// cross freely.
struct PictureCodecs {
    // Any picture this program reads (see decodePicture).
    Result<DecodedPicture> (*decodePicture)(QByteArrayView file);
    // An indexed PNG of the frame, its PLTE all 256 entries of `colourTable`,
    // with a transparent entry when asked (see encodeIndexedPngWith).
    Result<QByteArray> (*encodeIndexedPng)(const IndexedImage& image, QByteArrayView colourTable,
                                           std::optional<quint8> transparentIndex);
    FrameFileFormat (*pngFileFormat)();
    Result<QByteArray> (*encodeSwatchPng)(const Palette& palette);
    Status (*writeThumbnail)(const QString& pixPath, const QString& outPng, int size);
};

// The module's one exported function, by this C name: given the build stamp
// of its caller, the codecs, or null when the module is of another build.
inline constexpr char kPictureCodecsEntry[] = "quillmark_picture_codecs";
using PictureCodecsEntry = const PictureCodecs* (*)(const char* buildStamp);

// Program version, Qt version and the table's size: what has to agree for the
// table's types to mean the same on both sides.
QByteArray pictureCodecsBuildStamp();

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
