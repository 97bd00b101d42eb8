// What the game tells assistive technology (screen readers, AT-SPI clients):
// roles and names for the windows and controls, where every tile lies and
// where the gap is, actions for the about box's links, and a visible focus
// ring for the two controls that draw no focus of their own. The layer sits on
// top of the board, the windows and the controls: they do not know it, and it
// follows them through their signals. It only describes them; none of their
// behaviour changes.
#pragma once

#include <QFocusFrame>
#include <QObject>
#include <QString>
#include <cstdint>

class TBoardModel;
class TSliderBoard;

// Installs the layer, once per process; safe to call again. Call it before the
// game's windows are built: Qt keeps the first accessible interface it makes
// for a widget, so the game's own roles must be known by then. From then on
// every main window is described when it is first shown, with each board it
// puts on show.
void InstallAccessibility();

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

// A rectangle drawn inside AWidget's edge while AWidget holds the keyboard
// focus. It lies over the children without taking input, so nothing moves.
// Derived from QFocusFrame, which assistive technology leaves out of the tree.
class TFocusRing : public QFocusFrame {
  Q_OBJECT
public:
  explicit TFocusRing(QWidget* AWidget);

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  void paintEvent(QPaintEvent* AEvent) override;

private:
  QWidget* FTarget;
};
