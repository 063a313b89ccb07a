#pragma once

#include "core/pix/IndexedImage.h"

#include <QString>

namespace quill::bench {

// The generated files every measurement works on, made once per run in a
// temporary folder: a game (palettes, CARMA.EXE), PIX files of 2,000 frames
// of 64 x 64 (texture-like and flat), one of a single 1024 x 1024 frame and
// two of 4096 x 4096, one of 196 frames for the preview, a folder of 200 PIX
// files, and a BMP for the import. Texture-like frames are a gradient with
// two bits of noise in every pixel, as a game's textures have: a 64 x 64 one
// makes about 2 KB of PNG where a flat one makes a few hundred bytes.
struct Workload {
    QString root;
    QString game;
    QString manyFrames;    // 2,000 x 64 x 64, texture-like
    QString flatFrames;    // 2,000 x 64 x 64, gradient only
    QString bigFrame;      // 1 x 1024 x 1024
    QString hugeFrame;     // 1 x 4096 x 4096, texture-like
    QString hugeFlatFrame; // 1 x 4096 x 4096, gradient only
    QString previewFile;   // 196 x 64 x 64
    QString folder;        // 200 PIX files of 20 frames each
    QString importBmp;     // a 64 x 64 BMP for frame 0 of manyFrames
};

Workload makeWorkload(const QString& root);

IndexedImage textureLikeFrame(int width, int height, int seed);

} // namespace quill::bench
