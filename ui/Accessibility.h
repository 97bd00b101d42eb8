// What the game tells assistive technology (screen readers, AT-SPI clients):
// roles and names for the windows and controls, where every tile lies and
// where the gap is, actions for the about box's links, and a visible focus
// ring (FocusRing.h) for the two controls that draw no focus of their own.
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

// "Movimentos: N. Vazio: linha R, coluna C." with R and C 1-based, and
// " Resolvido." after it while the board holds its goal.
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
  // Names the board, describes it and its tiles at once, and follows its
  // changes for as long as it lives.
  explicit TBoardDescriber(TSliderBoard* ABoard);
  void Request();
  // Rewrites the descriptions that differ from the arrangement now; only the
  // objects whose text changed report a change.
  void Refresh();

private:
  TSliderBoard* FBoard;
  bool FPending = false;
};
