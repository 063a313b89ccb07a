#include "app/Cli.h"
#include "app/CliDocs.h"

#include <cstdio>
#include <cstring>

// quillmark-cli-docs man|bash: the manual page or the bash completion, on
// standard output; run by the build.
int main(int argc, char** argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "man") != 0 && std::strcmp(argv[1], "bash") != 0)) {
        std::fputs("usage: quillmark-cli-docs man|bash\n", stderr);
        return 2;
    }
    const QByteArray text = std::strcmp(argv[1], "man") == 0 ? quill::manPage(quill::cliCommands())
                                                             : quill::bashCompletion(quill::cliCommands());
    return std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size()) && std::fflush(stdout) == 0 ? 0 : 1;
}
