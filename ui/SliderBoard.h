// The board on screen: one square tile per number over the puzzle model. The
// widget paints, animates and turns clicks into slides; every rule it follows
// lives in TBoardModel.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <vector>

#include "core/BoardModel.h"

// A numbered tile: a raised panel that reports a left-button click (press and
// release inside it) and never takes the keyboard focus. Exposed to assistive
// technology as a button named by its number.
class TTilePanel : public QAbstractButton {
  Q_OBJECT
public:
  TTilePanel(int ATag, QWidget* AParent);
  int Tag() const { return FTag; }
  // Repaints actually done, for the animation benchmark.
  int PaintCount() const { return FPaintCount; }

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  // The second press of a double-click is not a click.
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override;

private:
  int FTag;
  int FPaintCount = 0;
};

class TSliderBoard : public QFrame, public TBoardModel {
  Q_OBJECT
public:
  // Frames per animated slide.
  static constexpr int SlideFrames = 20;

  // Takes place, width, parent and colour from APlaceholder, which must have a
  // parent widget. Requires the size limits of TBoardModel.
  TSliderBoard(QWidget* APlaceholder, std::int32_t ACols, std::int32_t ARows);
  ~TSliderBoard() override;

  void BeginShuffle() { FNoAnimation = true; }
  void EndShuffle();

  // The shared click handler of all tiles.
  void TileClick(TTilePanel* ASender);

  // Where the tile lying in APos belongs, in board pixels.
  QPoint CellPlace(std::int32_t APos) const;
  // The panel of tile ATile, 1 .. CellCount()-1; none for 0.
  TTilePanel* Tile(int ATile) const { return FTiles.at(static_cast<std::size_t>(ATile)); }
  std::int32_t TileSize() const { return FTileSize; }
  bool NoAnimation() const { return FNoAnimation; }
  bool Busy() const { return FBusy; }

signals:
  // A click found the board at its goal (after sliding, or not movable).
  void ClickedAtGoal();
  // A click finished and the board takes input again.
  void ClickFinished();
  // One animation frame was laid out, for tests and benchmarks.
  void SlideFrame(int AFrame);
  // The arrangement or the goal changed: after a reset to the goal, at the end
  // of a shuffle, and for every slide once its tile has reached its cell, just
  // before the slide is booked. A listener that reads the board does so once
  // control is back in the event loop; a shuffle's slides come in one burst.
  void ArrangementChanged();

protected:
  bool event(QEvent* AEvent) override;
  void GoalReset() override;
  void SlideStarting(std::int32_t APos) override;
  void SlideMoving(std::int32_t APos) override;

private:
  // Moves every tile onto the cell that holds its number, without animation.
  void PlaceTiles();
  void ApplyColour();

  // FTiles[k] is the panel of tile k; entry 0 stays empty.
  std::vector<TTilePanel*> FTiles;
  std::int32_t FTileSize = 0;
  bool FNoAnimation = false;
  // Set while a click is being handled; clicks arriving meanwhile (from the
  // animation's event processing) are dropped.
  bool FBusy = false;
  QPoint FTarget;
  QColor FColor;
};
