#pragma once

#include "CliCopy.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace quill::test {

// What one run of the built quillmark-cli (QUILLMARK_CLI_PATH) gave.
struct Run {
    // Stays -1 when the program cannot start or takes over 60 seconds; a crash gives -2.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// `input`, when given, is the program's standard input, closed after it;
// `workingDir`, when given, the folder it runs in.
inline Run runCli(const QStringList& args, const QByteArray* input, const QString& workingDir = {})
{
    QProcess process;
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(hermeticCli(), args);
    if (input) {
        process.write(*input);
        process.closeWriteChannel();
    }
    Run run;
    // A run that did not end normally says why in its error text, which
    // every test shows when the exit code is not the one it wants.
    if (!process.waitForFinished(60000)) {
        run.err = "quillmark-cli did not finish: " + process.errorString().toUtf8();
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    } else {
        run.exitCode = -2;
        run.err.prepend("quillmark-cli crashed (" + QByteArray::number(process.exitCode()) + "): " + process.errorString().toUtf8() + "\n");
    }
    return run;
}

inline Run runCli(const QStringList& args, const QString& workingDir = {})
{
    return runCli(args, nullptr, workingDir);
}

} // namespace quill::test
