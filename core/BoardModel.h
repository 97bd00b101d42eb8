// The logical board: which tile lies in which cell, the goal orders, the move
// rule, the move counter and the solved test. Standard library only, so the
// rules can be built, tested and benchmarked without any window system.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One entry per cell, row by row from the top-left; entry p holds the number of
// the tile in cell p, 0 for the empty cell. A byte suffices: at most 256 cells.
using TBoardRecs = std::vector<std::uint8_t>;

// Numbered as the items of the scheme selector ("Normal", "Zig Zag", "Espiral").
enum TGoalScheme : std::int32_t { gsNormal = 0, gsZigZag = 1, gsSpiral = 2 };

class TBoardModel;

// Called with the board that changed as sender.
using TNotifyEvent = std::function<void(TBoardModel* ASender)>;

class TBoardModel {
public:
  // Largest cell count a byte-sized arrangement can number.
  static constexpr std::int32_t MaxCells = 256;

  // Requires 1 <= ACols, ARows and ACols * ARows <= MaxCells; throws
  // std::invalid_argument otherwise. The board starts in its gsNormal goal with
  // the empty cell last and the counter at 0.
  TBoardModel(std::int32_t ACols, std::int32_t ARows);
  virtual ~TBoardModel() = default;

  TBoardModel(const TBoardModel&) = delete;
  TBoardModel& operator=(const TBoardModel&) = delete;

  // The goal arrangement of the current FScheme and its empty cell. Touches
  // nothing else.
  void BuildGoal(std::uint8_t& ABlank, TBoardRecs& AGoal) const;

  // FCells, FBlank and the FGoal snapshot become the goal of FScheme. FMoves is
  // left as it is.
  void ResetToGoal();

  // Whether cell APos is orthogonally next to the empty cell. False for cells
  // outside the board and for the empty cell itself.
  bool CanSlide(std::int32_t APos) const;

  // Moves the tile in cell APos into the empty cell, counting the move and
  // firing FOnMove before the arrangement changes, and returns true. A cell
  // that cannot slide is refused: false, with no count, no notification and no
  // change.
  bool SlideTile(std::int32_t APos);

  // Whether FCells equals the snapshot taken at the last ResetToGoal.
  bool IsSolved() const;

  // First cell holding tile ATile, or -1 when no cell does.
  std::int32_t CellOfTile(std::int32_t ATile) const;

  std::int32_t CellCount() const { return FCols * FRows; }

  // Rows separated by " / ", cells by blanks: "1 2 3 / 4 5 6 / 7 8 0".
  std::string Dump() const;

  std::int32_t FCols;
  std::int32_t FRows;
  TBoardRecs FCells;
  TBoardRecs FGoal;
  std::int32_t FScheme = gsNormal;
  std::vector<std::int32_t> FCellCol;
  std::vector<std::int32_t> FCellRow;
  std::uint8_t FBlank = 0;
  std::int32_t FMoves = 0;
  TNotifyEvent FOnMove;

private:
  // ResetToGoal without the view's seam, so that construction never makes a
  // virtual call into a view that does not exist yet.
  void TakeGoal();

protected:
  // Seams for a view layered on the model. Each runs at a fixed point of the
  // public operation that calls it, so a view adds behaviour without copying a
  // rule.

  // End of ResetToGoal, once FCells and FBlank hold the new goal. Construction
  // does not call it: a view places its tiles itself once it is built.
  virtual void GoalReset() {}
  // Start of a legal SlideTile, before the counter moves; FBlank still names
  // the cell the tile will move into.
  virtual void SlideStarting(std::int32_t APos) { (void)APos; }
  // After FOnMove and before the bookkeeping: the tile still counts as lying in
  // APos.
  virtual void SlideMoving(std::int32_t APos) { (void)APos; }
};
