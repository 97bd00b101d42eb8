#include "ui/SliderBoard.h"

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
  const QRect r = rect();
  p.fillRect(r, palette().color(QPalette::Button));
  // One-pixel raised bevel.
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(font());
  p.drawText(r, Qt::AlignCenter, text());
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
