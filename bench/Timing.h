#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <vector>

namespace quill::bench {

// The median of `runs` timings of `work`, in milliseconds; `prepare` runs
// before each, untimed.
double medianMs(int runs, const std::function<void()>& work, const std::function<void()>& prepare = {});

// Two medians whose runs alternate (ours, the reference, the reference,
// ours, ...), so a change of the machine's pace during the run weighs on
// both sides alike.
struct Pair {
    double ours = 0;
    double reference = 0;
};
struct Side {
    std::function<void()> work;
    std::function<void()> prepare;
};
Pair pairedMedians(int runs, const Side& ours, const Side& reference);

// Runs a program to its end and fails loudly when it fails: a benchmark of a
// broken command would time its error message.
void runOrDie(const QString& program, const QStringList& args, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
              const QString& workingDirectory = {});

// The peak resident memory of a finished child, in KiB (GNU time's %M).
long peakKiB(const QString& program, const QStringList& args);

// The middle of the times (the upper middle for an even count).
double median(std::vector<double> times);

// A folder made empty, for a side's output between runs.
void emptyFolder(const QString& folder);

// The programs under test: the command line, the windowed program and the
// benchmark's own writer (the set and frame writers called without the
// command line around them).
struct Programs {
    QString cli;
    QString windowed;
    QString writer;
};

// A command to run, optionally held to `cores` of the processors this
// process may run on (0: all of them).
struct Command {
    QString program;
    QStringList args;
};
Command pinned(int cores, const QString& program, const QStringList& args);

// The first `cores` processors of those this process may run on (its
// affinity, as taskset or a container set it), as taskset -c lists them;
// all of them for 0 or more than there are.
QString cpuList(int cores);
void runOrDie(const Command& command);

} // namespace quill::bench
