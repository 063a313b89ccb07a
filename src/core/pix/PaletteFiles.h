#pragma once

#include "core/pix/Palette.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace quill {

// The palette files paint programs load, so an artist paints in exactly the
// colours a frame is shown in. ".pal" is the game's own palette format, so a
// JASC palette is only ever chosen by name.
enum class PaletteFormat {
    Gimp,      // GIMP .gpl (text), also read by Krita, Inkscape and Aseprite
    Adobe,     // Adobe colour table .act (Photoshop, Aseprite)
    Jasc,      // JASC-PAL text (Paint Shop Pro, Aseprite), conventionally .pal
    SwatchPng, // 16 x 16 indexed PNG, one pixel per colour in index order
};

// `formatName` ("gpl"/"gimp", "act"/"adobe", "jasc", "png"/"swatch", any
// case) wins when given; else the extension of `outPath` (.gpl, .act, .png)
// decides. A ".pal" target without a name is refused: it would look like the
// game's own palette file and could be mistaken for one.
Result<PaletteFormat> choosePaletteFormat(const QString& outPath, const QString& formatName = {});

// The colours of a palette file as read back, in index order.
struct PaletteColours {
    QList<Rgb> colours;             // 1 to 256
    std::optional<int> transparent; // an .act file's transparent index, when it names one
};

// At most 256 entries; missing entries are black.
Palette toPalette(const PaletteColours& colours);

// `name` appears in the paint program's list of palettes.
QByteArray writeGimpPalette(const Palette& palette, const QString& name);
// 256 red, green, blue triples (768 bytes); with `transparent`, the 4-byte
// trailer Photoshop reads as the count of colours and the transparent index.
QByteArray writeAdobeColourTable(const Palette& palette, std::optional<quint8> transparent = {});
QByteArray writeJascPalette(const Palette& palette);

// The file of `format` for `palette`. The swatch PNG comes from `swatchPng`:
// pictures are made by the codecs, on Qt Gui, which the core does without.
using SwatchEncoder = Result<QByteArray> (*)(const Palette& palette);
Result<QByteArray> encodePaletteFileWith(const Palette& palette, PaletteFormat format, const QString& name, SwatchEncoder swatchPng);

// The readers refuse anything but what they name, and files above a few
// hundred kilobytes before looking at them.
Result<PaletteColours> readGimpPalette(QByteArrayView file);
Result<PaletteColours> readAdobeColourTable(QByteArrayView file);
Result<PaletteColours> readJascPalette(QByteArrayView file);

} // namespace quill
