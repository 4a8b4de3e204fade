/*
 * Reads CPU time and peak working set from the Windows process calls, answering 0 when a call
 * fails.
 */
#include <windows.h>
// psapi.h needs the types of windows.h first.
#include <psapi.h>

#include "platform/resource_usage.h"

namespace velora::platform {
namespace {

// FILETIME counts 100-nanosecond intervals.
double Seconds(const FILETIME& time) {
    // The two 32-bit halves form one count: high 0 and low 10000000 is one second.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<double>(ticks) / 1e7;
}

}  // namespace

double ProcessCpuSeconds() {
    FILETIME created{}, exited{}, kernel{}, user{};
    // Creation and exit times are required by the call but unused.
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    return Seconds(kernel) + Seconds(user);
}

std::uint64_t PeakResidentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.PeakWorkingSetSize;
}

}  // namespace velora::platform
