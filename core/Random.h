// The process-wide random source: a 32-bit linear congruential generator, so
// that a given seed replays the same shuffles on every machine.
#pragma once

#include <cstdint>

// Set once at start-up; afterwards written only by NextRandom.
extern std::uint32_t RandomSeed;

// Advances RandomSeed and returns a value in 0 .. ARange-1 (0 when ARange < 1).
std::int32_t NextRandom(std::int32_t ARange);
