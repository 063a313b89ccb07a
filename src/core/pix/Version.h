#pragma once

namespace quill {

// Shown in the main window's caption and by `quillmark-cli --version`; a
// macro as well, for the names moc takes as literals only.
#define QUILLMARK_VERSION_TEXT "Public Beta #3"
inline constexpr const char* kVersionText = QUILLMARK_VERSION_TEXT;

// Printed after the version, as GNU programs print theirs.
inline constexpr const char* kLicenceText = "Licence GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                                            "This is free software: you are free to change and redistribute it.\n"
                                            "There is NO WARRANTY, to the extent permitted by law.\n";

} // namespace quill
