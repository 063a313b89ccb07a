#pragma once

#include "app/CliBatch.h"
#include "core/exchange/ColourMatch.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace quill::test {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A command run with its standard output and error caught in memory.
Run capture(const std::function<int(std::FILE*, std::FILE*)>& command);
Run exportAll(const QStringList& operands, bool png = false);
Run importSet(const QStringList& operands, const SetImportOptions& options = {});

// Every file below `root`, hidden ones too, as sorted relative paths.
QStringList filesBelow(const QString& root);

QByteArray paletteFile();

struct Tree {
    QString dir; // the folder given to export-all
    QString game;
    QMap<QString, QList<PixFrame>> files; // relative path -> frames
};

// A pixelmap folder of three PIX files at three depths, beside files that
// are not PIX files; with a game's palette folder two levels above it or not.
Tree makeTree(const QTemporaryDir& root, bool withGame);

// The palette of the game the tree's PIX files lie in, at gamma 0: what
// import-set judges the tree's pictures by.
Palette treePalette();

QJsonArray manifestFrames(const QString& path);

// The indices and colours of an exported picture, read by Qt whatever the format.
QImage readPicture(const QString& path);

QRgb tableColour(const QByteArray& table, int k);

// A PIX file exported by export-all and the folder of its pictures.
struct Exported {
    QString pix;
    QString pictures;
    QByteArray original;
    QList<PixFrame> frames;
};

Exported exportOne(const QTemporaryDir& root, bool png);

qint64 differingBytes(const QByteArray& a, const QByteArray& b);

// A picture as an editor saves it with its palette cut to the colours used,
// numbered in the order they first appear.
struct CompactedPicture {
    IndexedImage image;
    QByteArray table;
};

CompactedPicture compact(const IndexedImage& image, const Palette& palette);


} // namespace quill::test
