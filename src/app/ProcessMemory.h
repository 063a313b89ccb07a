#pragma once

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quill {

// A PNG encoder takes a few hundred kilobytes of working memory per frame,
// which glibc maps and unmaps each time; with several threads every unmap
// stops all the others' processors (2,000 PNGs took three times as long).
// Kept in the heap instead, the blocks are reused. A setting of the whole
// process, so the program sets it before anything runs, not the library.
inline void keepEncoderMemoryInHeap()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
}

} // namespace quill
