#pragma once

#include <cstdint>

// A tiny splitmix64 generator: the fault schedule must be the same on every
// platform and standard library for a given --seed, which the distributions
// of <random> do not promise.
class SimRandom
{
public:
    explicit SimRandom(std::uint64_t seed = 1)
        : state(seed)
    {
    }

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

    // Uniform in [0, bound); bound 0 gives 0.
    std::uint32_t below(std::uint32_t bound) { return bound == 0 ? 0 : static_cast<std::uint32_t>(next() % bound); }

private:
    std::uint64_t state;
};
