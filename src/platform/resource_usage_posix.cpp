/*
 * Reads this process's CPU time and peak resident size from getrusage.
 */
#include <sys/resource.h>

#include "platform/resource_usage.h"

namespace velora::platform {

double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Seconds and microseconds are summed apart, so 900000 + 300000 microseconds adds 1.2 s.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::uint64_t PeakResidentBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

}  // namespace velora::platform
