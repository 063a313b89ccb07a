#pragma once

#include <QString>

namespace quill::bench {

// The generated files every measurement works on, made once per run in a
// temporary folder: a game (palettes, CARMA.EXE), a PIX file of 2,000 frames
// of 64 x 64, one of a single 1024 x 1024 frame and one of 4096 x 4096, one
// of 196 frames for the preview, a folder of 200 PIX files, and a BMP for
// the import.
struct Workload {
    QString root;
    QString game;
    QString manyFrames;    // 2,000 x 64 x 64
    QString bigFrame;      // 1 x 1024 x 1024
    QString hugeFrame;     // 1 x 4096 x 4096
    QString previewFile;   // 196 x 64 x 64
    QString folder;        // 200 PIX files of 20 frames each
    QString importBmp;     // a 64 x 64 BMP for frame 0 of manyFrames
};

Workload makeWorkload(const QString& root);

} // namespace quill::bench
