// Labels that hand an address to the desktop's default opener when clicked:
// the web link of a logo, the "mailto:" link of an e-mail address.
#pragma once

#include <QLabel>
#include <QString>

// A click is a left-button press and release both inside the control; the
// second press of a double-click is not a click, so a double-click opens the
// address once. Other buttons do nothing. Whether the desktop managed to open
// the address is not reported.
class TUrlControl : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QString address READ Address WRITE SetAddress)
public:
  explicit TUrlControl(QWidget* AParent = nullptr);
  QString Address() const { return FAddress; }
  void SetAddress(const QString& AAddress) { FAddress = AAddress; }
  // Hands the address, if any, to the desktop's default opener: what a click
  // does, also reached through the accessible Press action.
  void Open();

protected:
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override;

private:
  QString FAddress;
  bool FArmed = false;
};

// Underlined text link.
class TUrlLabel : public TUrlControl {
  Q_OBJECT
public:
  explicit TUrlLabel(QWidget* AParent = nullptr);
  // The size the caption needs in the current font.
  QSize TextSize() const;
};

// Picture link, as large as its picture.
class TUrlImage : public TUrlControl {
  Q_OBJECT
public:
  explicit TUrlImage(QWidget* AParent = nullptr);
  void SetPicture(const QPixmap& APicture);
};
