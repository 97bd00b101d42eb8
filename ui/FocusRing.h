// The mark of the keyboard focus on the game's controls, in one place: how it
// is drawn, and the ring laid over the two controls that draw no focus of
// their own (the board and the scheme group's frame). The flat controls draw
// it in their own paint events; the accessibility layer puts the rings on.
#pragma once

#include <QFocusFrame>

class QPainter;

// A dotted line of one pixel in AColour, two pixels inside AEdge, clear of a
// one-pixel border and of what the control holds. Hover never draws it.
void DrawFocusRing(QPainter& APainter, const QRect& AEdge, const QColor& AColour);

// The ring drawn inside AWidget's edge while AWidget holds the keyboard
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
