#include "tests/support/BoardOracles.h"

#include <cstdlib>
#include <vector>

bool IsArrangement(const TBoardRecs& ACells) {
  std::vector<bool> seen(ACells.size(), false);
  for (const std::uint8_t v : ACells) {
    if (v >= ACells.size() || seen[v])
      return false;
    seen[v] = true;
  }
  return !ACells.empty();
}

bool IsReachable(const TBoardRecs& AFrom, const TBoardRecs& ATo, std::int32_t ACols) {
  if (ACols < 1 || AFrom.size() != ATo.size() || AFrom.size() % static_cast<std::size_t>(ACols) != 0 ||
      !IsArrangement(AFrom) || !IsArrangement(ATo))
    return false;
  // Every slide is a transposition with the empty cell and moves it by one
  // cell, so the permutation's parity and the empty cell's taxicab distance
  // change together. For boards of at least 2 x 2 that invariant is also
  // sufficient; thinner boards can only shift the empty cell along a line.
  const std::size_t n = AFrom.size();
  const auto cols = static_cast<std::size_t>(ACols);
  const std::size_t rows = n / cols;
  std::vector<std::size_t> where(n);
  for (std::size_t p = 0; p < n; ++p)
    where[ATo[p]] = p;
  if (cols == 1 || rows == 1) {
    // A line of cells: the tiles keep their order, only the gap moves.
    TBoardRecs a, b;
    for (const std::uint8_t v : AFrom)
      if (v != 0)
        a.push_back(v);
    for (const std::uint8_t v : ATo)
      if (v != 0)
        b.push_back(v);
    return a == b;
  }
  // Parity of the permutation taking AFrom to ATo, by cycle count.
  std::vector<bool> done(n, false);
  std::size_t transpositions = 0;
  for (std::size_t p = 0; p < n; ++p) {
    std::size_t len = 0;
    for (std::size_t q = p; !done[q]; q = where[AFrom[q]]) {
      done[q] = true;
      ++len;
    }
    if (len > 0)
      transpositions += len - 1;
  }
  std::size_t blankFrom = 0, blankTo = 0;
  for (std::size_t p = 0; p < n; ++p) {
    if (AFrom[p] == 0)
      blankFrom = p;
    if (ATo[p] == 0)
      blankTo = p;
  }
  const auto dist =
      static_cast<std::size_t>(std::abs(static_cast<long>(blankFrom % cols) - static_cast<long>(blankTo % cols)) +
                               std::abs(static_cast<long>(blankFrom / cols) - static_cast<long>(blankTo / cols)));
  return (transpositions % 2) == (dist % 2);
}
