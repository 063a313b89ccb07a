#pragma once

#include "Workload.h"

#include <QString>

namespace quill::bench {

// The set export beside other programs that turn the same indexed frames
// into the same kind of files (8-bit indexed BMP and PNG): ImageMagick and a
// Pillow script, each where installed. Every side starts from an empty output
// folder made untimed, and one file of each peer is checked against ours.
void benchPeers(const Workload& w, const QString& cli);

// One 4096 x 4096 frame to PNG beside the Pillow script doing the same, on 1
// core and on 4 of those this process may run on.
void benchLargeFramePng(const Workload& w, const QString& cli);

} // namespace quill::bench
