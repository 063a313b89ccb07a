/*
 * Times callables and runs child programs for the benchmarks. Work is timed by elapsed time in
 * milliseconds, with optional preparation done before the clock starts, and the samples are
 * reduced to a median so that one slow run barely moves the figure. A program run through runOrDie
 * blocks until it ends, and its failure ends the benchmark too. Commands can be held to part of
 * the process's CPU affinity.
 */
#include "Timing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sched.h>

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
    return median(std::move(times));
}

namespace {

double timedMs(const Side& side)
{
    if (side.prepare)
        side.prepare();
    QElapsedTimer timer;
    timer.start();
    side.work();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

Pair pairedMedians(int runs, const Side& ours, const Side& reference)
{
    std::vector<double> a;
    std::vector<double> b;
    // Who goes first swaps every round: the second of two runs in a row can
    // find caches warmer, which is no merit of its own.
    for (int i = 0; i < runs; ++i) {
        // With 7 runs, ours goes first in rounds 0, 2, 4 and 6 and the reference in 1, 3 and 5.
        if (i % 2 == 0) {
            a.push_back(timedMs(ours));
            b.push_back(timedMs(reference));
        } else {
            b.push_back(timedMs(reference));
            a.push_back(timedMs(ours));
        }
    }
    return {median(a), median(b)};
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
    // waitForFinished is false when the program did not start or runs past 300 s. The exit code
    // has meaning only after a normal exit, so the status is tested before it.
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
    // The figure from time follows whatever the program itself wrote to stderr, so the last line
    // is the one to parse.
    const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
    return lines.isEmpty() ? -1 : lines.last().toLong();
}

QString cpuList(int cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return QStringLiteral("0");
    QStringList cpus;
    // CPU numbers need not be contiguous: with CPUs 2, 3, 6 and 7 allowed, 3 cores give "2,3,6".
    for (int cpu = 0; cpu < CPU_SETSIZE && (cores <= 0 || cpus.size() < cores); ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.append(QString::number(cpu));
    return cpus.join(QLatin1Char(','));
}

Command pinned(int cores, const QString& program, const QStringList& args)
{
    if (cores <= 0)
        return {program, args};
    return {QStringLiteral("taskset"), QStringList{QStringLiteral("-c"), cpuList(cores), program} + args};
}

void runOrDie(const Command& command)
{
    runOrDie(command.program, command.args);
}

// Needs at least one time, as an empty vector has no element to index. For 15 runs it takes index
// 7 of the sorted copy, with seven times on either side.
double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void emptyFolder(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

} // namespace quill::bench
