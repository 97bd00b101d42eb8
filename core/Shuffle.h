// Shuffling by a random walk of the empty cell: only legal slides, never the
// one that undoes the slide before, so every result can be solved.
#pragma once

#include <cstdint>

#include "core/BoardModel.h"

// Passes per shuffle; each pass makes AWalkLength slides.
constexpr int ShufflePasses = 10;

// Makes ShufflePasses passes of AWalkLength slides through ABoard.SlideTile,
// drawing directions from NextRandom. Every slide counts and notifies; resetting
// the counter afterwards is the caller's business. Each pass draws at least once. A board of a single
// row or column is left alone.
void ShuffleBoard(TBoardModel& ABoard, std::int16_t AWalkLength);
