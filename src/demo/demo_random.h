#pragma once

#include <cstdint>
#include <vector>

namespace demo {

// A small deterministic generator (splitmix64): the same seed gives the
// same database on every machine and compiler.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high].
    std::int64_t Between(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(high - low + 1));
    }
    // True with the given chance in percent.
    bool Percent(int chance) { return static_cast<int>(Next() % 100) < chance; }
    template <typename T>
    const T& Pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(Next() % items.size())];
    }

private:
    std::uint64_t state_;
};

}  // namespace demo
