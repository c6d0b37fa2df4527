#include "rtl/RandomSource.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {

// SplitMix64's finaliser: a bijection on 64 bits that spreads nearby clock
// readings over the whole seed space.
[[nodiscard]] std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15U;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9U;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBU;
    return x ^ (x >> 31);
}

[[nodiscard]] std::uniform_int_distribution<int> below(int bound)
{
    if (bound <= 0)
        throw std::invalid_argument("random bound must be positive");
    // The standard distribution rejects out-of-range draws, so there is no modulo bias.
    return std::uniform_int_distribution<int>(0, bound - 1);
}

} // namespace

void RandomSource::Random(std::span<std::int32_t> draws, int bound)
{
    std::generate(draws.begin(), draws.end(), [&] { return Random(bound); });
}

void ClockSeededRandom::Randomize()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto stamp = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    lastStamp_ = std::max(stamp, lastStamp_ + 1);
    engine_.seed(mix(lastStamp_));
}

int ClockSeededRandom::Random(int bound)
{
    return below(bound)(engine_);
}

void ClockSeededRandom::Random(std::span<std::int32_t> draws, int bound)
{
    auto digit = below(bound);
    std::generate(draws.begin(), draws.end(), [&] { return digit(engine_); });
}
