#pragma once

#include <cstdint>

namespace velora::platform {

// User plus system CPU seconds this process has used so far.
double ProcessCpuSeconds();

// The most physical memory this process has held at once, in bytes: the peak
// resident set on POSIX, the peak working set on Windows.
std::uint64_t PeakResidentBytes();

}  // namespace velora::platform
