// Times what the player waits for, offscreen, for every board size: a size
// change until the new board is painted, a shuffle until the tiles are
// repainted, and one animated slide with the frames it actually painted.
// Prints medians over the repetitions.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "ui/Accessibility.h"
#include "ui/FlatControls.h"
#include "ui/MainWindow.h"

namespace {

double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  const std::size_t n = AValues.size();
  return n % 2 ? AValues[n / 2] : (AValues[n / 2 - 1] + AValues[n / 2]) / 2;
}

std::vector<int> PaintCounts(const TSliderBoard& ABoard) {
  std::vector<int> counts;
  for (int k = 1; k < ABoard.CellCount(); ++k)
    counts.push_back(ABoard.Tile(k)->PaintCount());
  return counts;
}

// Pumps events until every tile has painted more often than in ABefore.
void WaitForRepaint(const TSliderBoard& ABoard, const std::vector<int>& ABefore) {
  for (;;) {
    QApplication::processEvents();
    const std::vector<int> now = PaintCounts(ABoard);
    bool all = true;
    for (std::size_t i = 0; i < now.size(); ++i)
      all = all && now[i] > (ABefore.empty() ? 0 : ABefore[i]);
    if (all)
      return;
  }
}

// Records where a tile stood each time it painted.
class PaintSpots : public QObject {
public:
  explicit PaintSpots(QWidget* ATile) : FTile(ATile) { ATile->installEventFilter(this); }
  std::vector<QPoint> Spots;

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AWatched == FTile && AEvent->type() == QEvent::Paint)
      Spots.push_back(FTile->pos());
    return QObject::eventFilter(AWatched, AEvent);
  }

private:
  QWidget* FTile;
};

} // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  InstallAccessibility(); // the window as the game builds it
  TMainWindow form;
  DescribeMainWindow(&form);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form))
    return 1;

  std::printf("%-6s %14s %14s %14s %8s\n", "size", "rebuild ms", "shuffle ms", "slide ms", "painted");
  for (int item = 0; item < 8; ++item) {
    std::vector<double> rebuild, shuffle, slide, frames;
    for (int r = 0; r < reps; ++r) {
      QElapsedTimer t;
      // Each change notification rebuilds, also at the same size.
      form.Nivel->setCurrentIndex(item);
      t.start();
      form.NivelChange();
      WaitForRepaint(*form.FBoard, {});
      rebuild.push_back(t.nsecsElapsed() / 1e6);

      std::vector<int> before = PaintCounts(*form.FBoard);
      t.start();
      form.BaralharClick();
      WaitForRepaint(*form.FBoard, before);
      shuffle.push_back(t.nsecsElapsed() / 1e6);

      TSliderBoard* board = form.FBoard;
      std::int32_t from = -1;
      for (std::int32_t p = 0; p < board->CellCount() && from < 0; ++p)
        if (board->CanSlide(p))
          from = p;
      TTilePanel* tile = board->Tile(board->FCells[static_cast<std::size_t>(from)]);
      // A frame counts as painted when the tile painted at that frame's place.
      std::vector<QPoint> framePlaces;
      const auto frameConn =
          QObject::connect(board, &TSliderBoard::SlideFrame, [&](int) { framePlaces.push_back(tile->pos()); });
      PaintSpots spots(tile);
      t.start();
      QTest::mouseClick(tile, Qt::LeftButton);
      slide.push_back(t.nsecsElapsed() / 1e6);
      QObject::disconnect(frameConn);
      int painted = 0;
      for (const QPoint& place : framePlaces)
        painted += std::count(spots.Spots.begin(), spots.Spots.end(), place) > 0 ? 1 : 0;
      frames.push_back(painted);
    }
    std::printf("%2dx%-3d %14.3f %14.3f %14.3f %8.0f\n", item + 3, item + 3, Median(rebuild), Median(shuffle),
                Median(slide), Median(frames));
  }
  return 0;
}
