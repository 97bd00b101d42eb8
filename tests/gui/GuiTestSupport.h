// What the widget tests share: whether what the board shows agrees with
// what it holds, a window shown as the player finds it, a drained event
// queue, a player's size pick,
// whether a window's frame is centred, and a stand-in for the desktop's opener.
#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include "tests/support/BoardOracles.h"
#include "ui/SliderBoard.h"

// Empty when every tile sits, at full size, on the cell that holds its number
// and the arrangement is a permutation with its 0 at FBlank; otherwise what is
// wrong, with the board's dump.
inline QString BoardFault(const TSliderBoard& ABoard) {
  const QString dump = QString::fromStdString(ABoard.Dump());
  if (!IsArrangement(ABoard.FCells))
    return QStringLiteral("not an arrangement: ") + dump;
  if (ABoard.FCells[ABoard.FBlank] != 0)
    return QStringLiteral("FBlank %1 holds a tile: ").arg(ABoard.FBlank) + dump;
  if (ABoard.size() != QSize(ABoard.FCols * ABoard.TileSize(), ABoard.FRows * ABoard.TileSize()))
    return QStringLiteral("board size off: ") + dump;
  for (std::int32_t p = 0; p < ABoard.CellCount(); ++p) {
    const int k = ABoard.FCells[static_cast<std::size_t>(p)];
    if (k == 0)
      continue;
    const QWidget* tile = ABoard.Tile(k);
    const QRect want(ABoard.CellPlace(p), QSize(ABoard.TileSize(), ABoard.TileSize()));
    if (tile->geometry() != want)
      return QStringLiteral("tile %1 at (%2,%3) %4x%5, its cell %6 is at (%7,%8): ")
                 .arg(k)
                 .arg(tile->x())
                 .arg(tile->y())
                 .arg(tile->width())
                 .arg(tile->height())
                 .arg(p)
                 .arg(want.x())
                 .arg(want.y()) +
             dump;
  }
  return {};
}

// A double-click as the window system delivers it: press, release, then a
// double-click event in place of the second press, and its release.
inline void RealDoubleClick(QWidget* AWidget, QPoint APos = QPoint()) {
  QTest::mousePress(AWidget, Qt::LeftButton, {}, APos);
  QTest::mouseRelease(AWidget, Qt::LeftButton, {}, APos);
  QTest::mouseDClick(AWidget, Qt::LeftButton, {}, APos);
  QTest::mouseRelease(AWidget, Qt::LeftButton, {}, APos);
}

// Shows AWindow and waits until the window system has it on screen and
// active, so that keys reach its focused control. Whether it got there.
[[nodiscard]] inline bool ShowActive(QWidget* AWindow) {
  AWindow->show();
  if (!QTest::qWaitForWindowExposed(AWindow))
    return false;
  AWindow->activateWindow();
  return QTest::qWaitForWindowActive(AWindow);
}

// Returns once every event posted before the call has been delivered, and
// what those deliveries posted in their turn, ARounds deep: each round posts a
// marker behind what waits and processes events until the marker comes. A
// negative check made then has seen everything the step before it set off,
// however slow the machine; time plays no part, the timeout only keeps a
// stuck queue from hanging the test. Whether every marker came.
[[nodiscard]] inline bool QueueDrained(int ARounds = 2) {
  for (int round = 0; round < ARounds; ++round) {
    bool reached = false;
    QObject marker;
    const auto reach = [&reached] { reached = true; };
    QMetaObject::invokeMethod(&marker, reach, Qt::QueuedConnection);
    if (!QTest::qWaitFor([&reached] { return reached; }))
      return false;
  }
  return true;
}

// Opens ABox's list and clicks item AIndex, as a player picks a size.
// Whether the list opened and closed again on the click; the caller checks,
// so that a failure stops the test there.
[[nodiscard]] inline bool PickSize(QComboBox* ABox, int AIndex) {
  ABox->showPopup();
  QAbstractItemView* view = ABox->view();
  if (!QTest::qWaitForWindowExposed(view->window()))
    return false;
  const QRect item = view->visualRect(view->model()->index(AIndex, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
  return QTest::qWaitFor([view] { return !view->window()->isVisible(); });
}

// Empty when AWindow's whole frame, caption included, has its centre within a
// pixel of its screen's available area's; otherwise where it is.
inline QString FrameCentringFault(const QWidget* AWindow) {
  const QRect area = AWindow->screen()->availableGeometry();
  const QRect frame = AWindow->frameGeometry();
  // Twice the centres, so that half pixels stay whole.
  const int dx = (2 * frame.x() + frame.width()) - (2 * area.x() + area.width());
  const int dy = (2 * frame.y() + frame.height()) - (2 * area.y() + area.height());
  if (qAbs(dx) <= 2 && qAbs(dy) <= 2)
    return {};
  return QStringLiteral("frame %1x%2 at %3,%4, its centre off by %5,%6 on a %7x%8 area at %9,%10")
      .arg(frame.width())
      .arg(frame.height())
      .arg(frame.x())
      .arg(frame.y())
      .arg(dx / 2.0)
      .arg(dy / 2.0)
      .arg(area.width())
      .arg(area.height())
      .arg(area.x())
      .arg(area.y());
}

// Stands in for the desktop's opener while it lives: records every web and
// mail address handed to it, so that none reaches a real browser or mail
// program. Requires: a QApplication, for as long as it lives.
class UrlCatcher : public QObject {
  Q_OBJECT
public:
  UrlCatcher() {
    for (const char* scheme : Schemes)
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
  }
  ~UrlCatcher() override {
    for (const char* scheme : Schemes)
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }
  UrlCatcher(const UrlCatcher&) = delete;
  UrlCatcher& operator=(const UrlCatcher&) = delete;

  QList<QUrl> Opened;

public slots:
  void Open(const QUrl& AUrl) { Opened << AUrl; }

private:
  static constexpr const char* Schemes[] = {"http", "https", "mailto"};
};
