#include "Timing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

namespace quill::bench {

double medianMs(int runs, const std::function<void()>& work, const std::function<void()>& prepare)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void runOrDie(const QString& program, const QStringList& args, const QProcessEnvironment& environment, const QString& workingDirectory)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("benchmark step failed: %s %s", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))));
}

long peakKiB(const QString& program, const QStringList& args)
{
    const QString time = QStringLiteral("/usr/bin/time");
    if (!QFile::exists(time))
        return -1;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(time, QStringList{QStringLiteral("-f"), QStringLiteral("%M")} + QStringList{program} + args);
    process.waitForFinished(300000);
    const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
    return lines.isEmpty() ? -1 : lines.last().toLong();
}

bool onPath(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

} // namespace quill::bench
