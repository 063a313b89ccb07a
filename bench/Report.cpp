/*
 * Prints the benchmark's results to stdout as aligned text and flushes after each line. Where a
 * limit is given, the figure is compared with it and the outcome ends the line. The machine line
 * combines the CPU affinity with the load average, to show the conditions a run had.
 */
#include "Report.h"

#include "Timing.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>

namespace quill::bench {

namespace {

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

void printRatio(const char* what, double ms, const char* reference, double referenceMs, const Target& target)
{
    const double ratio = referenceMs > 0 ? ms / referenceMs : 0;
    std::printf("%-48s %9.2f ms | %-26s %9.2f ms | ratio %6.2f | target %s", what, ms, reference, referenceMs, ratio, target.text);
    // The unrounded ratio is compared, so 1.204 prints as 1.20 yet misses a limit of 1.2.
    if (target.atMost)
        std::printf(" [%s]", verdict(ratio <= *target.atMost));
    std::printf("\n");
    std::fflush(stdout);
}

void printTime(const char* what, double ms, std::optional<double> atMostMs, const char* targetText)
{
    std::printf("%-48s %9.2f ms", what, ms);
    if (targetText)
        std::printf(" | target %s", targetText);
    if (atMostMs)
        std::printf(" [%s]", verdict(ms <= *atMostMs));
    std::printf("\n");
    std::fflush(stdout);
}

void printNote(const char* text)
{
    std::printf("%-48s %s\n", "", text);
    std::fflush(stdout);
}

int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // One core on failure, matching the single CPU that cpuList names in that case.
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    return CPU_COUNT(&set);
}

QByteArray loadAverage()
{
    double load[3] = {0, 0, 0};
    // getloadavg may return fewer samples than asked for, or -1.
    if (getloadavg(load, 3) != 3)
        return "unknown";
    return QByteArray::number(load[0], 'f', 2) + ", " + QByteArray::number(load[1], 'f', 2) + ", " + QByteArray::number(load[2], 'f', 2);
}

void printMachine(const char* when)
{
    std::printf("%s: %d cores usable (CPUs %s), load average %s\n", when, usableCores(), qPrintable(cpuList(0)), loadAverage().constData());
    std::fflush(stdout);
}

} // namespace quill::bench
