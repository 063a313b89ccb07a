#include "core/exchange/NearestEntry.h"

#include "core/exchange/ColourMatch.h"

#include <QList>

namespace quill {

namespace {

// Three bytes per colour, as the matcher takes them.
RgbImage coloursToMatch(const QList<Rgb>& colours)
{
    RgbImage picture{int(colours.size()), 1, QByteArray(3 * colours.size(), '\0')};
    for (qsizetype i = 0; i < colours.size(); ++i) {
        picture.rgb[3 * i] = static_cast<char>(colours[i].red);
        picture.rgb[3 * i + 1] = static_cast<char>(colours[i].green);
        picture.rgb[3 * i + 2] = static_cast<char>(colours[i].blue);
    }
    return picture;
}

} // namespace

quint8 nearestEntry(const Palette& palette, Rgb colour)
{
    const ColourMatch match = matchColours(coloursToMatch({colour}), palette.colourTable());
    return match.image.isNull() ? 0 : match.image.at(0, 0);
}

void invertColours(IndexedImage& image, const Palette& palette)
{
    // A picture holds at most 256 colours, so each entry's inverse is matched
    // once and the pixels only look their new index up.
    QList<Rgb> inverses(256);
    for (int k = 0; k < 256; ++k) {
        const Rgb c = palette.colour(k);
        inverses[k] = Rgb{quint8(255 - c.red), quint8(255 - c.green), quint8(255 - c.blue)};
    }
    const ColourMatch match = matchColours(coloursToMatch(inverses), palette.colourTable());
    if (match.image.width != 256)
        return;
    for (char& pixel : image.pixels)
        pixel = match.image.pixels[static_cast<quint8>(pixel)];
}

} // namespace quill
