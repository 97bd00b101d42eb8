/*
 * Checks the reachability oracle against 3 x 3 and 4 x 4 boards with known answers: solvable and
 * swapped arrangements, plus inputs that are not arrangements or have the wrong size.
 */
#include <gtest/gtest.h>

#include "core/BoardModel.h"
#include "tests/support/BoardOracles.h"

TEST(BoardOracles, ReachabilityTellsSolvableFromSwappedBoards) {
  const TBoardRecs goal = {1, 2, 3, 4, 5, 6, 7, 8, 0};
  EXPECT_TRUE(IsReachable(goal, goal, 3));
  EXPECT_TRUE(IsReachable({1, 2, 3, 4, 5, 6, 7, 0, 8}, goal, 3));
  EXPECT_TRUE(IsReachable({1, 2, 3, 4, 0, 6, 7, 5, 8}, goal, 3));
  EXPECT_FALSE(IsReachable({2, 1, 3, 4, 5, 6, 7, 8, 0}, goal, 3)); // one swapped pair
  // The blank stays in cell 7 while 7 and 8 trade places: one transposition against a blank
  // distance of 0, so the parities differ.
  EXPECT_FALSE(IsReachable({1, 2, 3, 4, 5, 6, 7, 0, 8}, {1, 2, 3, 4, 5, 6, 8, 0, 7}, 3));
  // 4 x 4: the famous 14-15 swap cannot be solved.
  EXPECT_FALSE(
      IsReachable(TBoardRecs{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14, 0}, TBoardModel(4, 4).FCells, 4));
  // Not arrangements at all.
  EXPECT_FALSE(IsReachable({1, 1, 3, 4, 5, 6, 7, 8, 0}, goal, 3));
  EXPECT_FALSE(IsReachable({1, 2, 3, 4, 5, 6, 7, 8, 9}, goal, 3));
  // Four cells against the goal's nine: the sizes differ, so the result is false before any parity
  // is counted.
  EXPECT_FALSE(IsReachable({1, 2, 3, 0}, goal, 3));
  EXPECT_FALSE(IsArrangement({}));
}
