#pragma once

#include "core/exchange/ColourMatch.h"
#include "core/exchange/FileOps.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Result.h"

#include <QByteArrayView>
#include <QString>

namespace quill {

// What a picture offered for a frame brings with it.
enum class PictureKind {
    GamePalette, // palette indices whose own colours are the game palette's: taken as they are, no question
    OwnPalette,  // palette indices with colours of their own: taken as they are, or matched on request
    TrueColour,  // colours only (true-colour or grey-scale): they must be matched to the palette
};

struct DecodedPicture {
    PictureKind kind = PictureKind::TrueColour;
    IndexedImage indices; // the file's own index values; null for TrueColour
    RgbImage look;        // the picture as its own colours show it

    int width() const { return look.width; }
    int height() const { return look.height; }
};

// Reads a BMP (8-bit as the BMP import reads it, other depths through Qt) or
// a PNG, and says whether its indices can be taken. `gameTable` is the colour
// table in use at gamma 0 (1024 bytes: blue, green, red, 0). The file's kind is
// found from its first bytes, not its name.
Result<DecodedPicture> decodePicture(QByteArrayView file, QByteArrayView gameTable);

// The indices of an 8-bit BMP or an indexed PNG, taken unchanged whatever its
// colours; a picture without a palette is refused, as its colours would first
// have to be matched.
Result<IndexedImage> decodeIndexedPicture(QByteArrayView file);

// As importBmpIntoFrame, for an 8-bit BMP or an indexed PNG.
Status importPictureIntoFrame(const QString& pixPath, int frameNumber, const QString& picturePath,
                              FileOps& ops = FileOps::system());

} // namespace quill
