#pragma once

namespace xls {

// Asks for the cache line holding `address` to be loaded, without waiting
// for it: a hint for look-ups whose misses should overlap. Never faults,
// whatever the address.
inline void Prefetch(const void* address) { __builtin_prefetch(address); }

}  // namespace xls
