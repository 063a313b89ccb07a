#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace quill::fuzz {

struct Seed {
    QString name;
    QByteArray bytes;
};

// Small BMP pictures of every depth and encoding the picture import meets:
// what Qt writes (1, 4, 8 and 24 bits) and what it does not (32 bits, bit
// fields, RLE8, RLE4, the OS/2 header, rows top first), so that each path of
// the decoders is reached from the first run.
QList<Seed> bmpPictureSeeds();

// Small PNG pictures of every colour type and depth: what Qt writes, this
// program's own indexed export in `gameTable`, and by hand the depths and
// layouts Qt does not write (2- and 4-bit indexed, low-depth grey, grey with
// alpha, transparency, interlacing).
QList<Seed> pngPictureSeeds(QByteArrayView gameTable);

} // namespace quill::fuzz
