#pragma once

#include <cstdint>
#include <string>

namespace demo {

struct DemoOptions {
    std::string out;              // database file to write
    std::int64_t lines = 1000;    // invoice lines (FJUAL_D1 rows)
    std::int64_t products = 200;  // FMASTER rows
    std::uint64_t seed = 1;
};

struct DemoSummary {
    std::int64_t invoices = 0;
    std::int64_t lines = 0;
    std::int64_t customers = 0;
    std::int64_t salesmen = 0;
    std::int64_t products = 0;
};

// Writes a KORDAN demo database into options.out (which must not exist):
// built in a temporary file beside it and renamed when complete, so a failed
// run leaves nothing half-written. Deterministic for a seed and sizes.
// Throws std::runtime_error with SQLite's message on failure.
DemoSummary WriteDemoDatabase(const DemoOptions& options);

}  // namespace demo
