// Independent judges of an arrangement for the tests: they share no code with
// the rules they check, so a fault in the model cannot hide in them.
#pragma once

#include <cstdint>

#include "core/BoardModel.h"

// Whether ACells is a permutation of 0 .. n-1 (exactly one 0, every tile once).
bool IsArrangement(const TBoardRecs& ACells);

// Whether legal slides can turn AFrom into ATo on a board of ACols columns.
// Both must be arrangements of the same size (IsArrangement); false otherwise.
bool IsReachable(const TBoardRecs& AFrom, const TBoardRecs& ATo, std::int32_t ACols);
