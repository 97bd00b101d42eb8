/*
 * Tests the board model on its own: the size limits of the constructor, the goal arrangement and
 * empty cell of each scheme, the slide rule, the move counter and notification, the solved test
 * and the order in which the view seams run. Each test builds its own boards, so no test depends
 * on another. GoalBoard and GoalDump reach a scheme's goal by two routes: a full ResetToGoal,
 * which also moves the solved snapshot, and a bare BuildGoal written into FCells. IsArrangement
 * from the oracles header checks arrangements without going through the model.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/BoardModel.h"
#include "tests/support/BoardOracles.h"

namespace {

// An AN x AN board standing at the goal of AScheme.
class GoalBoard : public TBoardModel {
public:
  // Construction always lays out the gsNormal goal, and storing FScheme changes no cell. Only the
  // ResetToGoal that follows moves FCells, FBlank and FGoal to the new scheme.
  GoalBoard(std::int32_t AN, std::int32_t AScheme) : TBoardModel(AN, AN) {
    FScheme = AScheme;
    ResetToGoal();
  }
};

// BuildGoal's arrangement, as text.
std::string GoalDump(std::int32_t AN, std::int32_t AScheme) {
  TBoardModel board(AN, AN);
  board.FScheme = AScheme;
  // BuildGoal overwrites this value, and only the text of FCells is returned, so FBlank and FGoal
  // keep the normal goal.
  std::uint8_t blank = 255;
  board.BuildGoal(blank, board.FCells);
  return board.Dump();
}

} // namespace

// The empty cell is 8 because the normal order puts number n = 9, the one that becomes the empty
// cell, last.
TEST(BoardModel, FreshThreeByThreeIsAtNormalGoal) {
  TBoardModel board(3, 3);
  EXPECT_EQ(board.Dump(), "1 2 3 / 4 5 6 / 7 8 0");
  EXPECT_EQ(board.FBlank, 8);
  EXPECT_EQ(board.FMoves, 0);
  EXPECT_EQ(board.FScheme, gsNormal);
  EXPECT_TRUE(board.IsSolved());
  EXPECT_EQ(board.FGoal, board.FCells);
  EXPECT_EQ(board.FCellCol, (std::vector<std::int32_t>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(board.FCellRow, (std::vector<std::int32_t>{0, 0, 0, 1, 1, 1, 2, 2, 2}));
}

// 17 x 16 fails on the product (272 > 256), and 257 x 1 on the column count. 65536 x 65536 is
// refused by the single-side checks before the product, which would overflow, is ever formed. 16 x
// 16 is exactly 256 cells.
TEST(BoardModel, RejectsSizesAByteCannotNumber) {
  for (auto [cols, rows] :
       std::vector<std::pair<int, int>>{{0, 3}, {3, 0}, {-1, -1}, {17, 16}, {257, 1}, {65536, 65536}})
    EXPECT_THROW(TBoardModel(cols, rows), std::invalid_argument) << cols << " x " << rows;
  EXPECT_NO_THROW(TBoardModel(16, 16));
  EXPECT_NO_THROW(TBoardModel(1, 1));
}

struct GoalCase {
  std::int32_t N;
  std::int32_t Scheme;
  std::string Goal;
};

// 3 x 3 spiral traced: a leg of 3 fills row 0 with 1..3, a leg of 2 puts 4 and 5 in cells 5 and 8,
// a leg of 2 puts 6 and 7 in cells 7 and 6, a leg of 1 puts 8 in cell 3, and 9 lands in centre
// cell 4 and becomes the empty cell.
TEST(BoardModel, GoalArrangementsOfTheThreeOrders) {
  const std::vector<GoalCase> cases = {
      {3, gsNormal, "1 2 3 / 4 5 6 / 7 8 0"},
      {3, gsZigZag, "1 2 3 / 6 5 4 / 7 8 0"},
      {3, gsSpiral, "1 2 3 / 8 0 4 / 7 6 5"},
      {4, gsNormal, "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 0"},
      {4, gsZigZag, "1 2 3 4 / 8 7 6 5 / 9 10 11 12 / 0 15 14 13"},
      {4, gsSpiral, "1 2 3 4 / 12 13 14 5 / 11 0 15 6 / 10 9 8 7"},
      {5, gsSpiral, "1 2 3 4 5 / 16 17 18 19 6 / 15 24 0 20 7 / 14 23 22 21 8 / 13 12 11 10 9"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GoalDump(c.N, c.Scheme), c.Goal) << "N=" << c.N << " scheme=" << c.Scheme;
}

// Zig zag reverses odd rows, so on an even N the last row runs backwards and the empty cell sits
// at its start. For example N = 6 gives 5 * 6 = 30, while an odd N matches the normal order.
TEST(BoardModel, EmptyCellOfEveryGoal) {
  // Rows: N; columns: normal, zig zag, spiral.
  const int expected[8][4] = {{3, 8, 8, 4},    {4, 15, 12, 9},  {5, 24, 24, 12}, {6, 35, 30, 20},
                              {7, 48, 48, 24}, {8, 63, 56, 35}, {9, 80, 80, 40}, {10, 99, 90, 54}};
  for (const auto& row : expected) {
    for (std::int32_t scheme = gsNormal; scheme <= gsSpiral; ++scheme) {
      GoalBoard board(row[0], scheme);
      EXPECT_EQ(board.FBlank, row[1 + scheme]) << "N=" << row[0] << " scheme=" << scheme;
      EXPECT_EQ(board.FCells[board.FBlank], 0);
      EXPECT_TRUE(IsArrangement(board.FCells)) << board.Dump();
      EXPECT_TRUE(board.IsSolved());
    }
  }
}

// The tables above pin the spiral on a few sizes; on every size it starts in
// the top-left corner, runs clockwise along the rim and each number lies
// orthogonally next to the one before.
TEST(BoardModel, SpiralRunsClockwiseFromTheCornerOnEverySize) {
  // The first three legs have lengths n, n - 1 and n - 1, which puts n in the top-right corner, 2n
  // - 1 in the bottom-right and 3n - 2 in the bottom-left. For n = 3 these are 3, 5 and 7.
  for (std::int32_t n = 3; n <= 10; ++n) {
    const std::int32_t cells = n * n;
    GoalBoard spiral(n, gsSpiral);
    EXPECT_EQ(spiral.FCells[0], 1);
    EXPECT_EQ(spiral.FCells[n - 1], n);
    EXPECT_EQ(spiral.FCells[cells - 1], 2 * n - 1);
    EXPECT_EQ(spiral.FCells[cells - n], 3 * n - 2);
    for (std::int32_t k = 1; k + 1 < cells; ++k) {
      const std::int32_t a = spiral.CellOfTile(k), b = spiral.CellOfTile(k + 1);
      EXPECT_EQ(std::abs(a % n - b % n) + std::abs(a / n - b / n), 1) << "N=" << n << " k=" << k << "\n"
                                                                      << spiral.Dump();
    }
    const std::int32_t last = spiral.CellOfTile(cells - 1);
    EXPECT_EQ(std::abs(last % n - spiral.FBlank % n) + std::abs(last / n - spiral.FBlank / n), 1) << spiral.Dump();
  }
  // 54 is row 5, column 4. Tile 99 lies just to its right, in cell 55.
  GoalBoard ten(10, gsSpiral);
  EXPECT_EQ(ten.FBlank, 54);
  EXPECT_EQ(ten.FCells[55], 99);
}

TEST(BoardModel, BuildGoalTouchesNeitherArrangementNorSnapshot) {
  TBoardModel board(4, 4);
  // This moves the empty cell from 15 to 14, so a later change to FCells, FBlank or FGoal would
  // show.
  board.SlideTile(14);
  const TBoardRecs cells = board.FCells, goal = board.FGoal;
  const std::uint8_t blank = board.FBlank;
  board.FScheme = gsSpiral;
  std::uint8_t spiralBlank = 0;
  TBoardRecs spiralGoal;
  board.BuildGoal(spiralBlank, spiralGoal);
  EXPECT_EQ(spiralBlank, 9);
  EXPECT_EQ(board.FCells, cells);
  EXPECT_EQ(board.FGoal, goal);
  EXPECT_EQ(board.FBlank, blank);
}

TEST(BoardModel, CanSlideOnlyOrthogonalNeighboursOfTheEmptyCell) {
  struct Case {
    std::int32_t Blank;
    std::vector<std::int32_t> Movable;
  };
  // 3 x 3; blank in a corner, on an edge, in the centre. Cell 2 is one index
  // away from cell 3 but on another row: not a neighbour.
  const std::vector<Case> cases = {{8, {5, 7}}, {3, {0, 4, 6}}, {4, {1, 3, 5, 7}}, {0, {1, 3}}};
  // FBlank is set by hand because the model never works it out from FCells. The range of p from -2
  // to 11 also probes cells outside the board.
  for (const auto& c : cases) {
    TBoardModel board(3, 3);
    board.FCells = {1, 2, 3, 4, 5, 6, 7, 8, 0};
    std::swap(board.FCells[8], board.FCells[c.Blank]);
    board.FBlank = static_cast<std::uint8_t>(c.Blank);
    for (std::int32_t p = -2; p < 12; ++p) {
      const bool expected = std::find(c.Movable.begin(), c.Movable.end(), p) != c.Movable.end();
      EXPECT_EQ(board.CanSlide(p), expected) << "blank=" << c.Blank << " p=" << p;
    }
  }
}

// From empty cell 8, sliding cell 7 moves tile 8 and leaves cell 7 empty. Sliding cell 4 then
// brings tile 5 down into cell 7. Each notification sees the raised counter but still the
// arrangement from before that slide.
TEST(BoardModel, SlideMovesTileCountsAndNotifiesBeforeTheArrangementChanges) {
  TBoardModel board(3, 3);
  std::vector<std::string> seen;
  board.FOnMove = [&](TBoardModel* ASender) {
    ASSERT_EQ(ASender, &board);
    seen.push_back(std::to_string(ASender->FMoves) + ": " + ASender->Dump() + " blank " +
                   std::to_string(ASender->FBlank));
  };
  EXPECT_TRUE(board.SlideTile(7));
  EXPECT_TRUE(board.SlideTile(4));
  EXPECT_EQ(board.Dump(), "1 2 3 / 4 0 6 / 7 5 8");
  EXPECT_EQ(board.FBlank, 4);
  EXPECT_EQ(board.FMoves, 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"1: 1 2 3 / 4 5 6 / 7 8 0 blank 8", "2: 1 2 3 / 4 5 6 / 7 0 8 blank 7"}));
  EXPECT_FALSE(board.IsSolved());
}

TEST(BoardModel, IllegalSlidesChangeNothing) {
  TBoardModel board(3, 3);
  int notified = 0;
  board.FOnMove = [&](TBoardModel*) { ++notified; };
  // 4 is diagonal to empty cell 8, and 0, 2 and 6 are far from it.
  for (std::int32_t p : {8, 4, 0, 2, 6, -1, 9, 1000}) // the blank itself, diagonal, far, outside
    EXPECT_FALSE(board.SlideTile(p)) << p;
  EXPECT_EQ(board.Dump(), "1 2 3 / 4 5 6 / 7 8 0");
  EXPECT_EQ(board.FBlank, 8);
  EXPECT_EQ(board.FMoves, 0);
  EXPECT_EQ(notified, 0);
}

TEST(BoardModel, SolvedComparesWithTheSnapshotOfTheLastReset) {
  TBoardModel board(4, 4);
  board.SlideTile(14);
  EXPECT_FALSE(board.IsSolved());
  board.SlideTile(15); // back
  EXPECT_TRUE(board.IsSolved());
  EXPECT_EQ(board.FMoves, 2);

  // A new scheme counts only after a reset, and the reset keeps the counter.
  board.FScheme = gsZigZag;
  EXPECT_TRUE(board.IsSolved());
  board.ResetToGoal();
  EXPECT_EQ(board.FBlank, 12);
  EXPECT_EQ(board.FMoves, 2);
  EXPECT_TRUE(board.IsSolved());
  // This copies the normal goal out of a temporary board, which is no longer the zig zag snapshot.
  board.FCells = TBoardModel(4, 4).FCells; // the normal goal is no longer the goal
  EXPECT_FALSE(board.IsSolved());
}

TEST(BoardModel, CellOfTileFindsTheFirstMatch) {
  TBoardModel board(3, 3);
  EXPECT_EQ(board.CellOfTile(1), 0);
  EXPECT_EQ(board.CellOfTile(0), 8);
  EXPECT_EQ(board.CellOfTile(9), -1);
  EXPECT_EQ(board.CellOfTile(-3), -1);
  // Not an arrangement: tiles 5 and 0 each lie twice, and the scan from cell 0
  // must stop at the first.
  board.FCells = {1, 5, 3, 0, 5, 6, 7, 8, 0};
  EXPECT_EQ(board.CellOfTile(5), 1);
  EXPECT_EQ(board.CellOfTile(0), 3);
  EXPECT_EQ(board.CellOfTile(4), -1);
}

// A view layered on the model sees the seams at the points the model promises.
class RecordingBoard : public TBoardModel {
public:
  using TBoardModel::TBoardModel;
  std::vector<std::string> Log;

protected:
  // Each seam logs the state it sees, so the expected list shows which changes came before which
  // call.
  void GoalReset() override { Log.push_back("reset " + Dump()); }
  void SlideStarting(std::int32_t APos) override {
    Log.push_back("starting " + std::to_string(APos) + " into " + std::to_string(FBlank) + " moves " +
                  std::to_string(FMoves));
  }
  void SlideMoving(std::int32_t APos) override {
    Log.push_back("moving " + std::to_string(APos) + " moves " + std::to_string(FMoves) + " " + Dump());
  }
};

// After cell 5 slides, the empty cell is at 5, which cell 0 does not touch. The "moving" entry
// shows the counter at 1 while the arrangement is still unchanged.
TEST(BoardModel, ViewSeamsRunAtTheirPointsOfEachOperation) {
  RecordingBoard board(3, 3);
  board.FOnMove = [&](TBoardModel*) { board.Log.push_back("notify"); };
  board.SlideTile(5);
  board.SlideTile(0); // illegal: no seam runs
  board.FScheme = gsSpiral;
  board.ResetToGoal();
  EXPECT_EQ(board.Log,
            (std::vector<std::string>{"starting 5 into 8 moves 0", "notify", "moving 5 moves 1 1 2 3 / 4 5 6 / 7 8 0",
                                      "reset 1 2 3 / 8 0 4 / 7 6 5"}));
}

TEST(BoardModel, SlideTileMovesExactlyTheNeighboursOfTheEmptyCell) {
  // A fixed seed replays the same sequence of positions, so a failure repeats.
  std::mt19937 rng(20261213);
  for (std::int32_t n = 3; n <= 10; ++n) {
    for (std::int32_t scheme = gsNormal; scheme <= gsSpiral; ++scheme) {
      GoalBoard board(n, scheme);
      // Mostly a step from the empty cell, wrapping past a row's end or off
      // the board now and then; otherwise any cell.
      const std::int32_t steps[4] = {-1, 1, -n, n};
      for (int step = 0; step < 500; ++step) {
        const std::int32_t blank = board.FBlank;
        // A step of plus or minus 1 can wrap onto the next row, and a step of plus or minus n can
        // leave the board. Legality is therefore computed from coordinates below, not from the
        // step.
        const std::int32_t p = (rng() % 4 != 0) ? blank + steps[rng() % 4]
                                                : static_cast<std::int32_t>(rng() % static_cast<unsigned>(n * n));
        // Neighbours by coordinates, independently of CanSlide.
        const bool inside = p >= 0 && p < n * n;
        const bool legal = inside && std::abs(p % n - blank % n) + std::abs(p / n - blank / n) == 1;
        const std::int32_t moves = board.FMoves;
        // The tile is read before the slide, so it can be found afterwards in the old empty cell.
        const std::uint8_t tile = inside ? board.FCells[static_cast<std::size_t>(p)] : 0;
        ASSERT_EQ(board.SlideTile(p), legal) << "N=" << n << " p=" << p << " blank=" << blank;
        ASSERT_EQ(board.FMoves, moves + (legal ? 1 : 0));
        if (legal) {
          ASSERT_EQ(board.FCells[static_cast<std::size_t>(blank)], tile) << board.Dump();
          ASSERT_EQ(board.FBlank, p);
        }
        ASSERT_TRUE(IsArrangement(board.FCells)) << board.Dump();
        ASSERT_EQ(board.FCells[board.FBlank], 0) << board.Dump();
      }
    }
  }
}

TEST(BoardModel, DumpSeparatesRows) {
  // With one column every cell begins a row, so " / " separates each pair of cells.
  EXPECT_EQ(TBoardModel(2, 2).Dump(), "1 2 / 3 0");
  EXPECT_EQ(TBoardModel(1, 3).Dump(), "1 / 2 / 0");
  EXPECT_EQ(TBoardModel(3, 1).Dump(), "1 2 0");
  EXPECT_EQ(TBoardModel(10, 10).Dump().substr(0, 32), "1 2 3 4 5 6 7 8 9 10 / 11 12 13 ");
}
