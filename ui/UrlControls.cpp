#include "ui/UrlControls.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

TUrlControl::TUrlControl(QWidget* AParent) : QLabel(AParent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  // Whatever lies behind shows through around the text or picture.
  setAutoFillBackground(false);
}

void TUrlControl::mousePressEvent(QMouseEvent* AEvent) {
  if (AEvent->button() == Qt::LeftButton)
    FArmed = true;
  AEvent->accept();
}

void TUrlControl::mouseReleaseEvent(QMouseEvent* AEvent) {
  if (AEvent->button() != Qt::LeftButton) {
    AEvent->accept();
    return;
  }
  const bool click = FArmed && rect().contains(AEvent->position().toPoint());
  FArmed = false;
  AEvent->accept();
  if (click)
    Open();
}

void TUrlControl::Open() {
  if (!FAddress.isEmpty())
    QDesktopServices::openUrl(QUrl(FAddress));
}

void TUrlControl::mouseDoubleClickEvent(QMouseEvent* AEvent) {
  // The second press of a double-click arrives as this event, which QWidget
  // would pass on as another press; its release must not open the address
  // again.
  FArmed = false;
  AEvent->accept();
}

TUrlLabel::TUrlLabel(QWidget* AParent) : TUrlControl(AParent) {
  setTextFormat(Qt::PlainText);
}

QSize TUrlLabel::TextSize() const {
  return fontMetrics().size(Qt::TextSingleLine, text());
}

TUrlImage::TUrlImage(QWidget* AParent) : TUrlControl(AParent) {}

void TUrlImage::SetPicture(const QPixmap& APicture) {
  setPixmap(APicture);
  resize(APicture.size());
}
