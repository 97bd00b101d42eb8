// What the game tells assistive technology (screen readers, AT-SPI clients):
// roles and names for the windows and controls, where every tile lies, where
// the gap is and which tiles can move, the gap itself as the board's first
// object, a move action on the board for each of them, actions for the about
// box's links, and a visible focus ring (FocusRing.h) for the two controls
// that draw no focus of their own.
// The layer sits on top of the board, the windows and the controls: they do
// not know it. Start-up hands it the main window, and it follows the window's
// boards through their signals. The names and descriptions that never change
// are properties in the windows' .ui files; what changes with the game is
// told from here. It only describes them; none of their behaviour changes.
// Qt 6.4's bridge needs a fix of its own, in AccessibilityBridgeFix.h.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

class TBoardModel;
class TMainWindow;
class TSliderBoard;

// Installs the layer, once per process; safe to call again. Call it before the
// game's windows are built: Qt keeps the first accessible interface it makes
// for a widget, so the game's own roles must be known by then.
void InstallAccessibility();

// Describes AForm's boards, now and whenever it puts a new one on show, and
// rings the focus on its board and its scheme group. Start-up calls it once
// for the window it made, before showing it. The names and descriptions that
// never change are in the windows' .ui files.
void DescribeMainWindow(TMainWindow* AForm);

// A slide the board offers to assistive technology: tile Tile, and the
// action's name, "Mover o T para a direita" (para a esquerda, para cima, para
// baixo: the way the tile goes).
struct TBoardMove {
  int Tile;
  QString Name;
};

// One per tile that can move, by ascending tile number.
std::vector<TBoardMove> BoardMoves(const TBoardModel& ABoard);

// "Movimentos: N. Vazio: linha R, coluna C. Podem mover: A, B." with R and C
// 1-based and the tiles that can move in ascending order, and " Resolvido."
// after it while the board holds its goal.
QString BoardDescription(const TBoardModel& ABoard);

// "linha R, coluna C" for cell APos, with ", pode mover" after it when the tile
// there can slide. Requires 0 <= APos < CellCount().
QString TileDescription(const TBoardModel& ABoard, std::int32_t APos);

// Keeps the board's and the tiles' descriptions in step with the arrangement.
// Changes reported while the board is being changed (a slide, a whole shuffle,
// a reset) collapse into one refresh once control is back in the event loop,
// so a listener hears the state the change ends in and a shuffle is told once.
class TBoardDescriber : public QObject {
  Q_OBJECT
public:
  // Names the board and describes it and its tiles at once, reporting no
  // change (call it before the board shows), and follows its changes for as
  // long as it lives.
  explicit TBoardDescriber(TSliderBoard* ABoard);
  void Request();
  // Rewrites the descriptions that differ from the arrangement now; with
  // ATell, each object whose text changed reports it, the board first.
  void Refresh(bool ATell = true);

private:
  // From Qt 6.8 on, announces the board's text unless it holds the focus.
  void Announce();

  TSliderBoard* FBoard;
  bool FPending = false;
};
