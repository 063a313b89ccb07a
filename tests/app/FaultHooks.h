#pragma once

namespace quill::test {

// The exit status of a test build of the command line stopped by
// QUILLMARK_CRASH_AFTER.
inline constexpr int kCrashExitCode = 86;

// For the test build of the command line only (never the installed one):
// with QUILLMARK_CRASH_AFTER=k set, the program stops dead in the middle of
// its k-th file operation of a rewrite, as a power cut would.
void installCrashHook();

} // namespace quill::test
