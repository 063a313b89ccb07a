#pragma once

#include <QStringList>

#include <cstdio>

namespace quill {

enum ExitCode : int { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

// Runs one command of quillmark-cli. `args` excludes the program name.
int runCli(const QStringList& args, std::FILE* out, std::FILE* err);

} // namespace quill
