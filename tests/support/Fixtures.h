#pragma once

#include "core/pix/IndexedImage.h"
#include "core/pix/PixWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quill::test {

// A picture whose every pixel differs from its neighbours, so a shifted or
// skewed row shows up in a comparison.
IndexedImage patternImage(int width, int height, int seed = 0);

PixFrame patternFrame(const QByteArray& name, int width, int height, int seed = 0);

void writeFileOrFail(const QString& path, const QByteArray& bytes);
QByteArray readFileOrFail(const QString& path);

// A folder that set-game takes for a game: both palettes (the sample game's)
// under data/reg/palettes, and nothing else.
void writeGameFolder(const QString& dir);

// Every file in the folder, hidden and temporary ones too, by name: what a
// test compares to see that an operation left nothing behind.
QStringList filesIn(const QString& folder);

} // namespace quill::test
