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

// Runs a program to its end and fails loudly when it fails: a benchmark of a
// broken command would time its error message.
void runOrDie(const QString& program, const QStringList& args, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
              const QString& workingDirectory = {});

// The peak resident memory of a finished child, in KiB (GNU time's %M).
long peakKiB(const QString& program, const QStringList& args);

bool onPath(const QString& program);

} // namespace quill::bench
