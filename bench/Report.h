#pragma once

#include <QByteArray>

#include <optional>

namespace quill::bench {

// What a figure is held to: the ratio it may reach at most, and that limit
// in words as the table prints it ("at most 1.5 x"). A figure without a
// limit is shown for scale only.
struct Target {
    std::optional<double> atMost;
    const char* text = "for scale only";
};

// One line of the table: our time, the reference's, their ratio and the
// target with whether this run met it.
void printRatio(const char* what, double ms, const char* reference, double referenceMs, const Target& target);

// A time with an absolute limit (milliseconds) or none.
void printTime(const char* what, double ms, std::optional<double> atMostMs = std::nullopt, const char* targetText = nullptr);

void printNote(const char* text);

// Processors this process may run on (what nproc prints).
int usableCores();

// The machine's load average over 1, 5 and 15 minutes, as uptime prints it.
QByteArray loadAverage();

// One line: the processors the benchmark runs on and the load average.
void printMachine(const char* when);

} // namespace quill::bench
