#pragma once

#include <cstdint>
#include <random>
#include <span>

// Where random digits come from. An interface so that a test can script the draws.
class RandomSource
{
public:
    virtual ~RandomSource() = default;

    // Starts a fresh sequence.
    virtual void Randomize() = 0;
    // A number uniformly distributed over 0 .. bound - 1; bound must be positive.
    [[nodiscard]] virtual int Random(int bound) = 0;
    // As many draws as `draws` holds, in order: the same numbers as that many
    // calls of Random(bound), without a call for each.
    virtual void Random(std::span<std::int32_t> draws, int bound);
};

// Reseeded from the steady clock. Successive seeds are made strictly increasing
// before mixing, and the mix is a bijection, so two reseeds never share a seed.
class ClockSeededRandom final : public RandomSource
{
public:
    void Randomize() override;
    [[nodiscard]] int Random(int bound) override;
    void Random(std::span<std::int32_t> draws, int bound) override;

private:
    std::uint64_t lastStamp_ = 0;
    std::mt19937_64 engine_;
};
