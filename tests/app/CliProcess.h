#pragma once

#include "CliCopy.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace quill::test {

// What one run of the built quillmark-cli (QUILLMARK_CLI_PATH) gave.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A copy of the program in a folder of its own, so a configuration stored
// beside the built program (naming a game whose palettes would colour the
// exports) cannot change what the tests see.
inline QString hermeticCli()
{
    static QTemporaryDir folder;
    static const QString copy = copyCliInto(folder.path());
    return copy;
}

inline Run runCli(const QStringList& args)
{
    QProcess process;
    process.start(hermeticCli(), args);
    Run run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace quill::test
