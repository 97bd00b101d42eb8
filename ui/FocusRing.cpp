#include "ui/FocusRing.h"

#include <QEvent>
#include <QPainter>

void DrawFocusRing(QPainter& APainter, const QRect& AEdge, const QColor& AColour) {
  QPen pen(AColour);
  pen.setStyle(Qt::DotLine);
  pen.setWidth(1);
  APainter.setPen(pen);
  APainter.setBrush(Qt::NoBrush);
  APainter.drawRect(AEdge.adjusted(2, 2, -3, -3));
}

TFocusRing::TFocusRing(QWidget* AWidget) : QFocusFrame(AWidget), FTarget(AWidget) {
  setObjectName(AWidget->objectName() + QStringLiteral("FocusRing"));
  setGeometry(AWidget->rect());
  setVisible(AWidget->hasFocus());
  AWidget->installEventFilter(this);
}

bool TFocusRing::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == FTarget) {
    switch (AEvent->type()) {
    case QEvent::FocusIn:
      setGeometry(FTarget->rect());
      raise(); // above children added since
      show();
      break;
    case QEvent::FocusOut:
      hide();
      break;
    case QEvent::Resize:
      setGeometry(FTarget->rect());
      break;
    default:
      break;
    }
  }
  return QFocusFrame::eventFilter(AWatched, AEvent);
}

void TFocusRing::paintEvent(QPaintEvent*) {
  // The controls' own mark, so that the board and the scheme group show the
  // focus as the buttons and the size box do.
  QPainter p(this);
  DrawFocusRing(p, rect(), palette().color(QPalette::WindowText));
}
