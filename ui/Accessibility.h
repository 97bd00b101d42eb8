// What the game tells assistive technology (screen readers, AT-SPI clients):
// roles and names for the windows and controls, where every tile lies and
// where the gap is, actions for the about box's links, and a visible focus
// ring for the two controls that draw no focus of their own. The widgets keep
// their behaviour; this layer only describes them.
#pragma once

#include <QFocusFrame>
#include <QObject>
#include <QString>
#include <cstdint>

class TBoardModel;
class TMainWindow;
class TSliderBoard;
class TAboutBox;

// Installs, once per process, the factory that gives the game's own widget
// classes their accessible roles. Safe to call again.
void InstallAccessibility();

// "Movimentos: N. Vazio: linha R, coluna C." with R and C 1-based, and
// " Resolvido." after it while the board holds its goal.
QString BoardDescription(const TBoardModel& ABoard);

// "linha R, coluna C" for cell APos, with ", pode mover" after it when the tile
// there can slide. Requires 0 <= APos < CellCount().
QString TileDescription(const TBoardModel& ABoard, std::int32_t APos);

// Keeps the board's and the tiles' descriptions in step with the arrangement.
// Requests made while the board is being changed (a slide, a whole shuffle, a
// reset) collapse into one refresh once control is back in the event loop, so
// a listener hears the state the change ends in and a shuffle is told once.
class TBoardDescriber : public QObject {
  Q_OBJECT
public:
  // Names the board and describes it and its tiles at once.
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

// Names, descriptions and relations of the main window's controls, and the
// focus ring on the scheme group.
void DescribeMainWindow(TMainWindow* AForm);

// Names of the about box's links.
void DescribeAboutBox(TAboutBox* ABox);
