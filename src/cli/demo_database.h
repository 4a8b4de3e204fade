#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace velora::cli {

// The embedded demo database of --demo: kordan-demo.db in the user's data
// folder ($XDG_DATA_HOME/velora-exporter, else ~/.local/share/velora-exporter),
// so it is made once per user and never lands beside an installed program.
// Raises std::runtime_error when neither folder is known.
std::filesystem::path DemoDatabasePath();

// The size of the demo: two years of invoices (2017 and 2018), about 300
// invoices and 2,000 invoice lines a month, 1,000 products.
inline constexpr long long kDemoInvoiceLines = 50'000;
inline constexpr long long kDemoProducts = 1'000;

// Makes the demo database at `path` when it does not exist yet (with its
// folder), through the demo generator; `announce` is called before the
// generator runs. Several runs may do this at once: each builds under a
// name of its own, the first one finished takes the final name and the
// others use it. Returns true when this call's database is the one kept.
// Raises std::runtime_error with the reason when it cannot.
bool EnsureDemoDatabase(const std::filesystem::path& path,
                        const std::function<void(const std::string&)>& announce = {});

}  // namespace velora::cli
