#include "core/BoardModel.h"

#include <cassert>
#include <cstdlib>
#include <stdexcept>

namespace {

// The goal numbers of a board of ACols x ARows in scheme AScheme, 1 .. n with n
// standing where the empty cell goes.
std::vector<std::int32_t> GoalNumbers(std::int32_t ACols, std::int32_t ARows, std::int32_t AScheme) {
  const std::int32_t n = ACols * ARows;
  std::vector<std::int32_t> numbers(static_cast<std::size_t>(n), 0);
  switch (AScheme) {
  case gsZigZag:
    for (std::int32_t i = 0; i < ARows; ++i)
      for (std::int32_t j = 0; j < ACols; ++j)
        numbers[static_cast<std::size_t>(i * ACols + j)] = (i % 2 == 0) ? i * ACols + j + 1 : (i + 1) * ACols - j;
    break;
  case gsSpiral: {
    // Clockwise legs from just left of cell 0, turning right after each. On a
    // square board the lengths run N, N-1, N-1, N-2, N-2, ..., 1, 1; a
    // rectangle shortens its horizontal and vertical legs separately.
    std::int32_t row = 0, col = -1, drow = 0, dcol = 1;
    std::int32_t across = ACols, down = ARows - 1;
    std::int32_t reached = 0;
    while (reached < n) {
      const std::int32_t leg = (drow == 0) ? across : down;
      if (leg <= 0)
        break;
      for (std::int32_t s = 0; s < leg && reached < n; ++s) {
        row += drow;
        col += dcol;
        numbers[static_cast<std::size_t>(row * ACols + col)] = ++reached;
      }
      if (drow == 0)
        --across;
      else
        --down;
      const std::int32_t turned = drow; // clockwise: (dr, dc) -> (dc, -dr)
      drow = dcol;
      dcol = -turned;
    }
    assert(reached == n);
    break;
  }
  default: // gsNormal, and any value a caller should not have stored
    for (std::int32_t p = 0; p < n; ++p)
      numbers[static_cast<std::size_t>(p)] = p + 1;
    break;
  }
  return numbers;
}

} // namespace

TBoardModel::TBoardModel(std::int32_t ACols, std::int32_t ARows) : FCols(ACols), FRows(ARows) {
  if (ACols < 1 || ARows < 1 || ACols > MaxCells || ARows > MaxCells || ACols * ARows > MaxCells)
    throw std::invalid_argument("board size out of range: " + std::to_string(ACols) + " x " + std::to_string(ARows));
  const auto n = static_cast<std::size_t>(CellCount());
  FCells.assign(n, 0);
  FCellCol.resize(n);
  FCellRow.resize(n);
  for (std::int32_t p = 0; p < CellCount(); ++p) {
    FCellCol[static_cast<std::size_t>(p)] = p % FCols;
    FCellRow[static_cast<std::size_t>(p)] = p / FCols;
  }
  FScheme = gsNormal;
  TakeGoal();
  FMoves = 0;
}

void TBoardModel::BuildGoal(std::uint8_t& ABlank, TBoardRecs& AGoal) const {
  const std::int32_t n = CellCount();
  const std::vector<std::int32_t> numbers = GoalNumbers(FCols, FRows, FScheme);
  TBoardRecs goal(static_cast<std::size_t>(n), 0);
  std::uint8_t blank = 0;
  for (std::int32_t p = 0; p < n; ++p) {
    const std::int32_t k = numbers[static_cast<std::size_t>(p)];
    if (k == n)
      blank = static_cast<std::uint8_t>(p);
    else
      goal[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(k);
  }
  AGoal = std::move(goal);
  ABlank = blank;
}

void TBoardModel::TakeGoal() {
  std::uint8_t blank = 0;
  BuildGoal(blank, FCells);
  FBlank = blank;
  FGoal = FCells;
}

void TBoardModel::ResetToGoal() {
  TakeGoal();
  GoalReset();
}

bool TBoardModel::CanSlide(std::int32_t APos) const {
  if (APos < 0 || APos >= CellCount())
    return false;
  const auto p = static_cast<std::size_t>(APos);
  const std::int32_t dc = std::abs(FCellCol[p] - FCellCol[FBlank]);
  const std::int32_t dr = std::abs(FCellRow[p] - FCellRow[FBlank]);
  return (dc == 0 && dr == 1) || (dr == 0 && dc == 1);
}

bool TBoardModel::SlideTile(std::int32_t APos) {
  // A jump would leave a board that legal slides may not solve, and the empty
  // cell has no tile to move: refuse both rather than corrupt the game.
  if (!CanSlide(APos))
    return false;
  SlideStarting(APos);
  ++FMoves;
  if (FOnMove)
    FOnMove(this);
  SlideMoving(APos);
  const auto p = static_cast<std::size_t>(APos);
  FCells[FBlank] = FCells[p];
  FCells[p] = 0;
  FBlank = static_cast<std::uint8_t>(APos);
  return true;
}

bool TBoardModel::IsSolved() const {
  if (FGoal.size() != FCells.size())
    return false;
  for (std::size_t i = 0; i < FCells.size(); ++i)
    if (FGoal[i] != FCells[i])
      return false;
  return true;
}

std::int32_t TBoardModel::CellOfTile(std::int32_t ATile) const {
  for (std::size_t p = 0; p < FCells.size(); ++p)
    if (FCells[p] == ATile)
      return static_cast<std::int32_t>(p);
  return -1;
}

std::string TBoardModel::Dump() const {
  std::string out;
  for (std::size_t p = 0; p < FCells.size(); ++p) {
    if (p > 0)
      out += (p % static_cast<std::size_t>(FCols) == 0) ? " / " : " ";
    out += std::to_string(FCells[p]);
  }
  return out;
}
