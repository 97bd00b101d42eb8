#include "core/Random.h"

std::uint32_t RandomSeed = 0;

std::int32_t NextRandom(std::int32_t ARange) {
  RandomSeed = RandomSeed * 134775813u + 1u; // wraps mod 2^32 by definition
  if (ARange < 1)
    return 0;
  // Scaling by the high word keeps the generator's better upper bits.
  return static_cast<std::int32_t>((static_cast<std::uint64_t>(RandomSeed) * static_cast<std::uint64_t>(ARange)) >> 32);
}
