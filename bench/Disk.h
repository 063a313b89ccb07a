#pragma once

#include "Timing.h"
#include "Workload.h"

namespace quill::bench {

// The measures bound by the disk: set exports beside cp -r of their own
// output, one large frame beside cp of its BMP, and the import beside the
// least a crash-safe rewrite does (copy to a temporary file, sync, rename).
void benchExportSet(const Programs& programs, const Workload& w);
void benchExportAll(const Programs& programs, const Workload& w);
void benchOneLargeFrame(const Programs& programs, const Workload& w);
void benchImport(const Programs& programs, const Workload& w);
// add, remove, rename and pack --force on an 8 MB file beside the same
// crash-safe copy, with the memory each takes.
void benchAuthoring(const Programs& programs, const Workload& w);
// The one-pass BMP encoder beside the former way, in process: whether
// clearing buffers before filling them mattered.
void benchEncoders(const Workload& w);
void benchPngLevels(const Workload& w);

} // namespace quill::bench
