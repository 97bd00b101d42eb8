// Shuffle and goal building, the only core work that runs per click.
#include <benchmark/benchmark.h>

#include "core/BoardModel.h"
#include "core/Random.h"
#include "core/Shuffle.h"

namespace {

void BM_ShuffleBoard(benchmark::State& AState) {
  const auto n = static_cast<std::int32_t>(AState.range(0));
  TBoardModel board(n, n);
  RandomSeed = 12345;
  for (auto _ : AState) {
    ShuffleBoard(board, 20); // each run continues from the last, as in play
    benchmark::DoNotOptimize(board.FCells.data());
  }
  AState.SetItemsProcessed(AState.iterations() * 200);
}
BENCHMARK(BM_ShuffleBoard)->Arg(3)->Arg(10);

void BM_BuildGoal(benchmark::State& AState) {
  TBoardModel board(10, 10);
  board.FScheme = static_cast<std::int32_t>(AState.range(0));
  std::uint8_t blank = 0;
  TBoardRecs goal;
  for (auto _ : AState) {
    board.BuildGoal(blank, goal);
    benchmark::DoNotOptimize(goal.data());
    benchmark::DoNotOptimize(blank);
  }
}
BENCHMARK(BM_BuildGoal)->Arg(gsNormal)->Arg(gsZigZag)->Arg(gsSpiral);

} // namespace

BENCHMARK_MAIN();
