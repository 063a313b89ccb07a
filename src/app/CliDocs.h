#pragma once

#include "app/CliOptions.h"

#include <QByteArray>

#include <span>

namespace quill {

// The manual page (man(7) macros) and the bash completion of quillmark-cli,
// made at build time from the table the help is printed from, so that the
// three never disagree.
QByteArray manPage(std::span<const Command> commands);
QByteArray bashCompletion(std::span<const Command> commands);

} // namespace quill
