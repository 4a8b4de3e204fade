// kordan-demo-db --out FILE [--lines N] [--products M] [--seed S]
//
// Writes a demo KORDAN database in the embedded (SQLite) form: realistic
// Indonesian distributor data, deterministic for a seed, from a handful of
// invoices up to a million invoice lines.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "demo/demo_generator.h"

namespace {

constexpr const char* kUsage =
    "usage: kordan-demo-db --out FILE [--lines N] [--products M] [--seed S]\n"
    "  --out FILE     database file to create (must not exist)\n"
    "  --lines N      invoice lines to generate (default 1000, at most 100000000)\n"
    "  --products M   products in the master (default 200, at most 1000000)\n"
    "  --seed S       seed of the data (default 1); the same seed gives the same file\n";

// Accepts only a whole decimal from 1 to max: "12x" fails because parsing stops before the end,
// "0" and "-5" fail the lower bound, and text too large fails as out of range. On failure *out is
// left alone.
bool ParseCount(std::string_view text, std::int64_t max, std::int64_t* out) {
    std::int64_t value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || value < 1 || value > max)
        return false;
    *out = value;
    return true;
}

// Returns 2 so that a bad command line can be told apart from a failed generation, which returns
// 1.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "kordan-demo-db: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    demo::DemoOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Every known option takes a value, so an unknown name is rejected before anything after
        // it is consumed.
        if (arg != "--out" && arg != "--lines" && arg != "--products" && arg != "--seed")
            return UsageError("unknown option " + std::string(arg));
        if (i + 1 >= argc) return UsageError(std::string(arg) + " needs a value");
        // The pre-increment consumes the value, so the loop does not read it again as an option.
        const std::string_view value = argv[++i];
        std::int64_t number = 0;
        if (arg == "--out") {
            options.out = value;
        } else if (arg == "--lines") {
            if (!ParseCount(value, 100'000'000, &number))
                return UsageError("bad --lines " + std::string(value));
            options.lines = number;
        } else if (arg == "--products") {
            if (!ParseCount(value, 1'000'000, &number))
                return UsageError("bad --products " + std::string(value));
            options.products = number;
        } else {
            // The only option left is --seed, which takes any unsigned 64-bit number, 0 included;
            // a leading minus sign fails to parse.
            std::uint64_t seed = 0;
            const auto res = std::from_chars(value.data(), value.data() + value.size(), seed);
            if (res.ec != std::errc() || res.ptr != value.data() + value.size())
                return UsageError("bad --seed " + std::string(value));
            options.seed = seed;
        }
    }
    // Checked after the loop because options may come in any order; absent options keep the values
    // DemoOptions starts with.
    if (options.out.empty()) return UsageError("--out is required");
    try {
        // A steady clock, so the reported seconds are not affected by changes to the wall clock.
        const auto start = std::chrono::steady_clock::now();
        const demo::DemoSummary s = demo::WriteDemoDatabase(options);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Each count is cast to long long to match %lld.
        std::printf("%s: %lld invoices, %lld lines, %lld customers, %lld salesmen, %lld products (%.1f s)\n",
                    options.out.c_str(), static_cast<long long>(s.invoices), static_cast<long long>(s.lines),
                    static_cast<long long>(s.customers), static_cast<long long>(s.salesmen),
                    static_cast<long long>(s.products), seconds);
    } catch (const std::exception& e) {
        // Any exception thrown while generating is reported here and ends the run with status 1.
        std::fprintf(stderr, "kordan-demo-db: %s\n", e.what());
        return 1;
    }
    return 0;
}
