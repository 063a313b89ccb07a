#pragma once

#include "core/exchange/ColourMatch.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace quill {

// Bits per pixel of a BMP file; nothing when the header is not there to say.
std::optional<int> bmpBitsPerPixel(QByteArrayView bmp);

// Whether an uncompressed BMP file ends before the last of its pixel rows
// (Qt's reader would make up the missing rows rather than refuse the file).
bool bmpPixelsCutShort(QByteArrayView bmp);

// The colour table of an 8-bit BMP file as 4-byte entries (blue, green, red,
// 0): as many as the file declares (256 when it declares 0) and holds before
// its pixels. Empty when the file has none.
QByteArray bmpColourTable(QByteArrayView bmp);

// An index a picture uses whose colour in its own table is not the game's.
struct ColourDisagreement {
    int index = 0;
    std::optional<Rgb> own; // none: the index lies past the picture's own table
    Rgb game;               // the palette's colour, and the file's where it differs (colour 240)
    Rgb gameFile;
};

// Whether entry `index` of a picture's own table is there and holds a colour
// the game's palette holds at that index (Palette::holds).
bool entryAgrees(QByteArrayView ownTable, int index, const Palette& game);

// Whether a picture of palette indices looks the same by the game's palette
// as by its own table: every index it uses lies in its own table with a colour
// the game's palette holds there (Palette::holds). Unused entries do not
// matter. Gives the lowest index that disagrees; none when all agree.
std::optional<ColourDisagreement> firstDisagreement(const IndexedImage& indices, QByteArrayView ownTable, const Palette& game);

// The picture's own table with every entry the game's palette holds in
// another form (colour 240 as its file stores it) given the palette's own
// colour, so a match finds that entry exactly.
QByteArray tableInGameColours(QByteArrayView ownTable, const Palette& game);

// The picture as a colour table shows it; an index past the table's end is black.
RgbImage colouredBy(const IndexedImage& indices, QByteArrayView table);

} // namespace quill
