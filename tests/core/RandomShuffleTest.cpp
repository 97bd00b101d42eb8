#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/BoardModel.h"
#include "core/Random.h"
#include "core/Shuffle.h"

namespace {

constexpr std::uint32_t StartSeed = 12345;

// How many draws took the generator from AFrom to ATo, if fewer than ALimit.
std::optional<int> DrawsBetween(std::uint32_t AFrom, std::uint32_t ATo, int ALimit = 100000) {
  std::uint32_t s = AFrom;
  for (int k = 0; k <= ALimit; ++k) {
    if (s == ATo)
      return k;
    s = s * 134775813u + 1u;
  }
  return std::nullopt;
}

struct ShuffleCase {
  std::string Name;
  std::int32_t N;
  std::int32_t Scheme;
  std::vector<std::int32_t> SlidesBefore; // cells clicked before shuffling
  int Shuffles;
  std::string Result; // empty: only the draw count is known
  int Draws;
};

} // namespace

TEST(Random, SequenceFromTheStartSeed) {
  RandomSeed = StartSeed;
  std::vector<std::int32_t> values;
  for (int i = 0; i < 12; ++i) {
    values.push_back(NextRandom(4));
    if (i == 0) {
      EXPECT_EQ(RandomSeed, 0x62A6551Eu);
    }
  }
  EXPECT_EQ(values, (std::vector<std::int32_t>{1, 1, 0, 2, 2, 1, 1, 0, 0, 3, 3, 1}));
}

TEST(Random, ValuesStayInRangeAndEmptyRangesStillAdvance) {
  RandomSeed = 0xFFFFFFFFu;
  for (std::int32_t range : {1, 2, 7, 100, 0x7FFFFFFF}) {
    for (int i = 0; i < 2000; ++i) {
      const std::int32_t v = NextRandom(range);
      ASSERT_GE(v, 0);
      ASSERT_LT(v, range);
    }
  }
  for (std::int32_t range : {0, -5}) {
    const std::uint32_t before = RandomSeed;
    EXPECT_EQ(NextRandom(range), 0);
    EXPECT_EQ(RandomSeed, before * 134775813u + 1u);
  }
}

TEST(Shuffle, OutcomesFromTheStartSeed) {
  const std::vector<ShuffleCase> cases = {
      {"3x3 normal", 3, gsNormal, {}, 1, "4 5 2 / 1 8 7 / 3 6 0", 511},
      {"3x3 zig zag", 3, gsZigZag, {}, 1, "", 511},
      {"3x3 spiral", 3, gsSpiral, {}, 1, "4 2 8 / 6 7 3 / 5 1 0", 511},
      {"4x4 normal", 4, gsNormal, {}, 1, "1 7 3 12 / 6 10 11 9 / 13 2 4 8 / 14 15 5 0", 423},
      {"5x5 normal",
       5,
       gsNormal,
       {},
       1,
       "6 7 8 2 3 / 16 1 10 0 11 / 22 13 9 5 4 / 17 12 15 21 23 / 19 20 18 24 14",
       369},
      {"6x6 normal", 6, gsNormal, {}, 1, "", 345},
      {"7x7 normal", 7, gsNormal, {}, 1, "", 347},
      {"8x8 normal", 8, gsNormal, {}, 1, "", 335},
      {"9x9 normal", 9, gsNormal, {}, 1, "", 304},
      {"10x10 normal", 10, gsNormal, {}, 1, "", 310},
      {"3x3 twice", 3, gsNormal, {}, 2, "6 2 5 / 1 4 7 / 8 3 0", 1033},
      {"3x3 after sliding tile 8", 3, gsNormal, {7}, 1, "7 6 8 / 1 5 0 / 4 3 2", 538},
      {"3x3 after sliding tile 8, twice", 3, gsNormal, {7}, 2, "8 1 5 / 0 3 6 / 2 7 4", 1058},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    RandomSeed = StartSeed;
    TBoardModel board(c.N, c.N);
    board.FScheme = c.Scheme;
    board.ResetToGoal();
    for (std::int32_t p : c.SlidesBefore)
      board.SlideTile(p);
    int notified = 0;
    board.FOnMove = [&](TBoardModel*) { ++notified; };
    const std::int32_t movesBefore = board.FMoves;
    for (int i = 0; i < c.Shuffles; ++i)
      ShuffleBoard(board, 20);
    if (!c.Result.empty()) {
      EXPECT_EQ(board.Dump(), c.Result);
    }
    EXPECT_EQ(DrawsBetween(StartSeed, RandomSeed), c.Draws);
    EXPECT_EQ(board.FMoves - movesBefore, 200 * c.Shuffles);
    EXPECT_EQ(notified, 200 * c.Shuffles);
  }
  RandomSeed = StartSeed;
  TBoardModel board(3, 3);
  ShuffleBoard(board, 20);
  EXPECT_EQ(RandomSeed, 0xF6DBDAD8u);
}

// Records every slide with the empty cell it went into, to check the walk.
class WalkRecorder : public TBoardModel {
public:
  using TBoardModel::TBoardModel;
  struct Step {
    std::int32_t From, Into;
  };
  std::vector<Step> Steps;

protected:
  void SlideStarting(std::int32_t APos) override { Steps.push_back({APos, FBlank}); }
};

TEST(Shuffle, WalksMakeEveryDrawnSlideAndNeverUndoWithinAPass) {
  for (std::uint32_t seed : {1u, 12345u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
    for (std::int32_t n = 3; n <= 10; ++n) {
      for (std::int32_t scheme = gsNormal; scheme <= gsSpiral; ++scheme) {
        RandomSeed = seed;
        WalkRecorder board(n, n);
        board.FScheme = scheme;
        board.ResetToGoal();
        ShuffleBoard(board, 20);
        // Each pass counts the slides it asked for; a refused one would leave
        // the board short of 200.
        ASSERT_EQ(board.FMoves, 200);
        ASSERT_EQ(board.Steps.size(), 200u);
        for (std::size_t i = 0; i + 1 < board.Steps.size(); ++i) {
          // Slide i+1 may not take back slide i in the same pass of 20.
          if (i % 20 != 19) {
            ASSERT_NE(board.Steps[i + 1].From, board.Steps[i].Into) << "seed " << seed << " N=" << n << " slide " << i;
          }
        }
      }
    }
  }
}

TEST(Shuffle, WalkLengthSetsTheSlidesPerPass) {
  for (std::int16_t walk : {1, 5, 100}) {
    RandomSeed = StartSeed;
    TBoardModel board(5, 5);
    ShuffleBoard(board, walk);
    EXPECT_EQ(board.FMoves, 10 * walk);
  }
  // A pass still makes one draw and at most one slide when the length is not positive.
  RandomSeed = StartSeed;
  TBoardModel board(3, 3);
  ShuffleBoard(board, 0);
  EXPECT_EQ(DrawsBetween(StartSeed, RandomSeed), 10);
  // Draws 1 1 0 2 2 1 1 0 0 3: the fifth to seventh would leave the board.
  EXPECT_EQ(board.FMoves, 7);
  EXPECT_EQ(board.Dump(), "4 1 2 / 0 5 3 / 7 8 6");
}

TEST(Shuffle, LeavesSingleLineBoardsAlone) {
  for (auto [cols, rows] : std::vector<std::pair<int, int>>{{1, 1}, {1, 5}, {6, 1}}) {
    RandomSeed = StartSeed;
    TBoardModel board(cols, rows);
    ShuffleBoard(board, 20); // would never end if the walk were tried
    EXPECT_TRUE(board.IsSolved());
    EXPECT_EQ(RandomSeed, StartSeed);
  }
}
