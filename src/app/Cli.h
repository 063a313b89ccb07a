#pragma once

#include <QStringList>

#include <cstdio>
#include <span>

namespace quill {

enum ExitCode : int { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

// Runs one command of quillmark-cli. `args` excludes the program name.
int runCli(const QStringList& args, std::FILE* out, std::FILE* err);

struct Command;
// Every command, in the order the help lists them.
std::span<const Command> cliCommands();

} // namespace quill
