#include "ui/SliderBoard.h"

#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

TTilePanel::TTilePanel(int ATag, QWidget* AParent) : QAbstractButton(AParent), FTag(ATag) {
  setObjectName(QStringLiteral("Tile%1").arg(ATag));
  setText(QString::number(ATag));
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(false);
}

void TTilePanel::paintEvent(QPaintEvent*) {
  ++FPaintCount;
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  // A raised bevel on the tile's outermost device pixels. At a fractional
  // scale a tile starts part-way into a pixel, and lines drawn in logical
  // units land a pixel in from some edges and not others: drawn on the
  // pixels the tile's edges round to, every tile looks alike and two tiles'
  // lines meet with no face between them.
  const QTransform toDevice = p.deviceTransform();
  const QTransform toLogical = toDevice.inverted();
  const QRectF device = toDevice.mapRect(QRectF(rect()));
  const int left = qRound(device.left());
  const int top = qRound(device.top());
  const int right = qRound(device.right());
  const int bottom = qRound(device.bottom());
  const int line = std::max(1, int(devicePixelRatioF())); // as thick as one logical pixel, whole
  // Device pixels [AX0, AX1) x [AY0, AY1), filled exactly.
  const auto fill = [&](int AX0, int AY0, int AX1, int AY1, QPalette::ColorRole ARole) {
    p.fillRect(toLogical.mapRect(QRectF(AX0, AY0, AX1 - AX0, AY1 - AY0)), palette().color(ARole));
  };
  fill(left, top, right, top + line, QPalette::Light);
  fill(left, top, left + line, bottom, QPalette::Light);
  fill(left, bottom - line, right, bottom, QPalette::Dark);
  fill(right - line, top, right, bottom, QPalette::Dark);
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text());
}

void TTilePanel::mouseDoubleClickEvent(QMouseEvent* AEvent) {
  AEvent->accept();
}

TSliderBoard::TSliderBoard(QWidget* APlaceholder, std::int32_t ACols, std::int32_t ARows)
    : QFrame(APlaceholder->parentWidget()), TBoardModel(ACols, ARows) {
  setObjectName(QStringLiteral("FBoard"));
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
  setFocusPolicy(Qt::NoFocus);
  FTiles.assign(static_cast<std::size_t>(CellCount()), nullptr);

  FTileSize = APlaceholder->width() / FCols;
  setGeometry(APlaceholder->x(), APlaceholder->y(), FCols * FTileSize, FTileSize * FRows);
  FColor = APlaceholder->palette().color(QPalette::Window);
  ApplyColour();
  setAutoFillBackground(true);

  for (int k = 1; k < CellCount(); ++k) {
    auto* tile = new TTilePanel(k, this);
    tile->resize(FTileSize, FTileSize);
    connect(tile, &QAbstractButton::clicked, this, [this, tile] { TileClick(tile); });
    FTiles[static_cast<std::size_t>(k)] = tile;
  }
  // The model was built at its goal before any tile existed.
  PlaceTiles();
}

TSliderBoard::~TSliderBoard() = default;

void TSliderBoard::ApplyColour() {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, FColor);
  setPalette(pal);
}

bool TSliderBoard::event(QEvent* AEvent) {
  const bool handled = QFrame::event(AEvent);
  if (AEvent->type() == QEvent::Polish)
    ApplyColour(); // a style sheet resets the palette when it polishes
  return handled;
}

QPoint TSliderBoard::CellPlace(std::int32_t APos) const {
  const auto p = static_cast<std::size_t>(APos);
  return {FCellCol[p] * FTileSize, FCellRow[p] * FTileSize};
}

void TSliderBoard::PlaceTiles() {
  for (std::int32_t p = 0; p < CellCount(); ++p)
    if (p != FBlank)
      FTiles[FCells[static_cast<std::size_t>(p)]]->move(CellPlace(p));
}

void TSliderBoard::GoalReset() {
  PlaceTiles();
  emit ArrangementChanged();
}

void TSliderBoard::EndShuffle() {
  FNoAnimation = false;
  for (std::size_t k = 1; k < FTiles.size(); ++k)
    FTiles[k]->update();
  emit ArrangementChanged();
}

void TSliderBoard::TileClick(TTilePanel* ASender) {
  if (FBusy || !ASender)
    return;
  FBusy = true;
  const std::int32_t p = CellOfTile(ASender->Tag());
  if (CanSlide(p))
    SlideTile(p);
  const bool solved = IsSolved();
  FBusy = false;
  if (solved)
    emit ClickedAtGoal();
  emit ClickFinished();
}

void TSliderBoard::SlideStarting(std::int32_t) {
  FTarget = CellPlace(FBlank);
}

void TSliderBoard::SlideMoving(std::int32_t APos) {
  TTilePanel* tile = FTiles[FCells[static_cast<std::size_t>(APos)]];
  // Steps truncate toward zero; the snap after the last frame absorbs the rest.
  const int dx = (FTarget.x() - tile->x()) / SlideFrames;
  const int dy = (FTarget.y() - tile->y()) / SlideFrames;
  if (!FNoAnimation) {
    for (int frame = 1; frame <= SlideFrames; ++frame) {
      tile->move(tile->x() + dx, tile->y() + dy);
      tile->update();
      emit SlideFrame(frame);
      QThread::msleep(1);
      // Paints the frame; also dispatches whatever input waits, which is why
      // clicks are held off by FBusy and the window defers its own actions.
      QApplication::processEvents();
    }
  }
  tile->move(FTarget);
  tile->update();
  emit ArrangementChanged();
}
