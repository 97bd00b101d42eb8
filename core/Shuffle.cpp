#include "core/Shuffle.h"

#include <cassert>

#include "core/Random.h"

namespace {

// Direction codes as drawn: where the empty cell goes. The slide that would
// undo code d is code (d + 2) mod 4.
enum : std::int32_t { GoLeft = 0, GoUp = 1, GoRight = 2, GoDown = 3 };

// The cell whose tile slides into the empty cell when it moves in direction
// ADir, or -1 when that would leave the board.
std::int32_t CellToSlide(const TBoardModel& ABoard, std::int32_t ADir) {
  const std::int32_t blank = ABoard.FBlank;
  const std::int32_t col = ABoard.FCellCol[static_cast<std::size_t>(blank)];
  const std::int32_t row = ABoard.FCellRow[static_cast<std::size_t>(blank)];
  switch (ADir) {
  case GoLeft:
    return col > 0 ? blank - 1 : -1;
  case GoUp:
    return row > 0 ? blank - ABoard.FCols : -1;
  case GoRight:
    return col < ABoard.FCols - 1 ? blank + 1 : -1;
  case GoDown:
    return row < ABoard.FRows - 1 ? blank + ABoard.FCols : -1;
  default:
    return -1;
  }
}

} // namespace

void ShuffleBoard(TBoardModel& ABoard, std::int16_t AWalkLength) {
  // On a single row or column the empty cell reaches an end whose only way on
  // undoes the last slide, and the walk would never finish.
  if (ABoard.FCols < 2 || ABoard.FRows < 2)
    return;
  for (int pass = 0; pass < ShufflePasses; ++pass) {
    std::int32_t previous = -1;
    std::int32_t made = 0;
    do {
      const std::int32_t d = NextRandom(4);
      const bool undoes = previous >= 0 && d == (previous + 2) % 4;
      const std::int32_t cell = undoes ? -1 : CellToSlide(ABoard, d);
      if (cell >= 0) {
        // Only neighbours of the empty cell are picked, so a refusal here is a
        // fault in CellToSlide, and the pass would count a slide never made.
        [[maybe_unused]] const bool moved = ABoard.SlideTile(cell);
        assert(moved);
        ++made;
        previous = d;
      }
    } while (made < AWalkLength);
  }
}
