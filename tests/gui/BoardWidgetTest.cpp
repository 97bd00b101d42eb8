#include <QAccessible>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "GuiTestSupport.h"
#include "core/Random.h"
#include "core/Shuffle.h"
#include "ui/SliderBoard.h"

// A window with an invisible 480-pixel silver placeholder, as the main window
// has, to build boards on.
class BoardHost {
public:
  BoardHost() {
    FWindow.resize(575, 480);
    FPlaceholder = new QWidget(&FWindow);
    FPlaceholder->setGeometry(7, 5, 480, 480);
    QPalette pal = FPlaceholder->palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    FPlaceholder->setPalette(pal);
    FPlaceholder->hide();
    FWindow.show();
  }
  std::unique_ptr<TSliderBoard> Build(int AN) {
    auto board = std::make_unique<TSliderBoard>(FPlaceholder, AN, AN);
    board->show();
    return board;
  }
  QWidget FWindow;
  QWidget* FPlaceholder;
};

class BoardWidgetTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { QVERIFY(QTest::qWaitForWindowExposed(&FHost.FWindow)); }

  void geometry_data();
  void geometry();
  void tilesAreNamedButtonsThatNeverTakeFocus();
  void clickSlidesInTwentyStepsThenSnaps_data();
  void clickSlidesInTwentyStepsThenSnaps();
  void onlyAWholeLeftClickOnAMovableTileSlides();
  void clickAtGoalReportsEvenWithoutAMove();
  void clicksDuringASlideAreDropped();
  void queuedInputArrivesMidSlideAndIsDropped();
  void resetPlacesEveryTileOfEachScheme();
  void shuffleJumpsWithoutFramesAndRepaintsOnce_data();
  void shuffleJumpsWithoutFramesAndRepaintsOnce();

private:
  BoardHost FHost;
};

void BoardWidgetTest::geometry_data() {
  QTest::addColumn<int>("n");
  QTest::addColumn<int>("tileSize");
  QTest::addColumn<int>("side");
  // One tile's place inside the board, in pixels, in the Normal order.
  QTest::addColumn<int>("tile");
  QTest::addColumn<QPoint>("place");
  const int table[8][6] = {{3, 160, 480, 5, 160, 160}, {4, 120, 480, 15, 240, 360}, {5, 96, 480, 7, 96, 96},
                           {6, 80, 480, 35, 320, 400}, {7, 68, 476, 48, 340, 408},  {8, 60, 480, 10, 60, 60},
                           {9, 53, 477, 80, 371, 424}, {10, 48, 480, 99, 384, 432}};
  for (const auto& row : table)
    QTest::addRow("%dx%d", row[0], row[0]) << row[0] << row[1] << row[2] << row[3] << QPoint(row[4], row[5]);
}

void BoardWidgetTest::geometry() {
  QFETCH(int, n);
  QFETCH(int, tileSize);
  QFETCH(int, side);
  QFETCH(int, tile);
  QFETCH(QPoint, place);
  auto board = FHost.Build(n);
  QCOMPARE(board->TileSize(), tileSize);
  QCOMPARE(board->Tile(tile)->geometry(), QRect(place, QSize(tileSize, tileSize)));
  QCOMPARE(board->geometry(), QRect(7, 5, side, side));
  QCOMPARE(board->parentWidget(), &FHost.FWindow);
  QCOMPARE(board->palette().color(QPalette::Window), QColor(192, 192, 192));
  QCOMPARE(board->FMoves, 0);
  QVERIFY(!board->Busy());
  QVERIFY(!board->NoAnimation());
  QVERIFY(board->IsSolved());
  QCOMPARE(board->Tile(0), nullptr);
  for (int k = 1; k < n * n; ++k)
    QCOMPARE(board->Tile(k)->Tag(), k);
  QCOMPARE(board->findChildren<TTilePanel*>().size(), n * n - 1);
  const QString fault = BoardFault(*board);
  QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void BoardWidgetTest::tilesAreNamedButtonsThatNeverTakeFocus() {
  auto board = FHost.Build(4);
  for (int k = 1; k < 16; ++k) {
    TTilePanel* tile = board->Tile(k);
    QCOMPARE(tile->objectName(), QStringLiteral("Tile%1").arg(k));
    QCOMPARE(tile->text(), QString::number(k));
    QCOMPARE(tile->Tag(), k);
    QCOMPARE(tile->focusPolicy(), Qt::NoFocus);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(tile);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Button);
    QCOMPARE(face->text(QAccessible::Name), QString::number(k));
  }
  // The caption travels with the tile.
  QTest::mouseClick(board->Tile(15), Qt::LeftButton);
  QCOMPARE(board->FCells[15], 15);
  QCOMPARE(board->Tile(15)->text(), QStringLiteral("15"));
}

void BoardWidgetTest::clickSlidesInTwentyStepsThenSnaps_data() {
  QTest::addColumn<int>("n");
  QTest::addColumn<int>("tile");
  QTest::addColumn<QPoint>("step");
  QTest::addColumn<bool>("back");  // watch the tile's slide back instead
  QTest::addColumn<QPoint>("end"); // where the tile comes to rest in the board
  // The tile left of the empty bottom-right cell moves right; the one above it
  // moves down; either slides back left or up once it has moved. The snap adds
  // what the division left over: steps truncate toward zero, also going left
  // or up, so they never overshoot.
  QTest::newRow("3x3 right") << 3 << 8 << QPoint(8, 0) << false << QPoint(320, 320);
  QTest::newRow("3x3 down") << 3 << 6 << QPoint(0, 8) << false << QPoint(320, 320);
  QTest::newRow("5x5 right, snap 16") << 5 << 24 << QPoint(4, 0) << false << QPoint(384, 384);
  QTest::newRow("5x5 left, snap 16") << 5 << 24 << QPoint(-4, 0) << true << QPoint(288, 384);
  QTest::newRow("7x7 right, snap 8") << 7 << 48 << QPoint(3, 0) << false << QPoint(408, 408);
  QTest::newRow("7x7 left, snap 8") << 7 << 48 << QPoint(-3, 0) << true << QPoint(340, 408);
  QTest::newRow("9x9 down, snap 13") << 9 << 72 << QPoint(0, 2) << false << QPoint(424, 424);
  QTest::newRow("9x9 up, snap 13") << 9 << 72 << QPoint(0, -2) << true << QPoint(424, 371);
  QTest::newRow("10x10 right, snap 8") << 10 << 99 << QPoint(2, 0) << false << QPoint(432, 432);
}

void BoardWidgetTest::clickSlidesInTwentyStepsThenSnaps() {
  QFETCH(int, n);
  QFETCH(int, tile);
  QFETCH(QPoint, step);
  QFETCH(bool, back);
  QFETCH(QPoint, end);
  auto board = FHost.Build(n);
  TTilePanel* panel = board->Tile(tile);
  if (back)
    QTest::mouseClick(panel, Qt::LeftButton);
  const QPoint from = panel->pos();
  std::vector<QPoint> frames;
  std::vector<std::string> arrangements;
  connect(board.get(), &TSliderBoard::SlideFrame, this, [&](int) {
    frames.push_back(panel->pos());
    arrangements.push_back(board->Dump());
  });
  const std::string before = board->Dump();
  const std::int32_t oldCell = board->CellOfTile(tile);
  QTest::mouseClick(panel, Qt::LeftButton);
  QCOMPARE(frames.size(), std::size_t(20));
  for (int f = 1; f <= 20; ++f) {
    QCOMPARE(frames[std::size_t(f - 1)], from + step * f);
    QCOMPARE(arrangements[std::size_t(f - 1)], before); // booked only after the snap
  }
  QCOMPARE(panel->pos(), end);
  QCOMPARE(board->FMoves, back ? 2 : 1);
  QCOMPARE(board->FBlank, oldCell);
  const QString fault = BoardFault(*board);
  QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void BoardWidgetTest::onlyAWholeLeftClickOnAMovableTileSlides() {
  auto board = FHost.Build(3);
  QTest::mouseClick(board->Tile(8), Qt::RightButton);
  QTest::mouseClick(board->Tile(8), Qt::MiddleButton);
  QCOMPARE(board->FMoves, 0);
  // Pressed on one tile, released on another: no click.
  QTest::mousePress(board->Tile(8), Qt::LeftButton);
  QTest::mouseRelease(board->Tile(7), Qt::LeftButton);
  QTest::mouseRelease(board->Tile(8), Qt::LeftButton, {}, QPoint(-5, -5));
  QCOMPARE(board->FMoves, 0);
  // The empty cell is the board's own surface.
  QTest::mouseClick(board.get(), Qt::LeftButton, {}, board->CellPlace(8) + QPoint(10, 10));
  QCOMPARE(board->FMoves, 0);
  // A tile that is not next to the empty cell.
  QTest::mouseClick(board->Tile(1), Qt::LeftButton);
  QCOMPARE(board->FMoves, 0);
  QCOMPARE(board->Dump(), std::string("1 2 3 / 4 5 6 / 7 8 0"));
  // A double-click makes one slide.
  RealDoubleClick(board->Tile(8));
  QCOMPARE(board->FMoves, 1);
  QCOMPARE(board->Dump(), std::string("1 2 3 / 4 5 6 / 7 0 8"));
}

void BoardWidgetTest::clickAtGoalReportsEvenWithoutAMove() {
  auto board = FHost.Build(3);
  QSignalSpy atGoal(board.get(), &TSliderBoard::ClickedAtGoal);
  QTest::mouseClick(board->Tile(1), Qt::LeftButton); // cannot move, board at goal
  QCOMPARE(atGoal.count(), 1);
  QTest::mouseClick(board->Tile(8), Qt::LeftButton); // away from the goal
  QCOMPARE(atGoal.count(), 1);
  QTest::mouseClick(board->Tile(1), Qt::LeftButton);
  QCOMPARE(atGoal.count(), 1);
  QTest::mouseClick(board->Tile(8), Qt::LeftButton); // back to the goal
  QCOMPARE(atGoal.count(), 2);
  QCOMPARE(board->FMoves, 2);
}

void BoardWidgetTest::clicksDuringASlideAreDropped() {
  // Tile 6 and tile 8 both border the empty cell; unguarded, both would land
  // on it, and a second click on tile 8 would count twice and overshoot.
  auto board = FHost.Build(3);
  QSignalSpy atGoal(board.get(), &TSliderBoard::ClickedAtGoal);
  int frame5 = 0;
  bool busyInSlide = false;
  connect(board.get(), &TSliderBoard::SlideFrame, this, [&](int AFrame) {
    // Once only: a slide started from here would reach its own frame 5, and
    // clicking again there would nest without end.
    if (AFrame != 5 || frame5++ > 0)
      return;
    busyInSlide = board->Busy(); // judged below, where a failure stops the test
    QTest::mouseClick(board->Tile(6), Qt::LeftButton);
    QTest::mouseClick(board->Tile(8), Qt::LeftButton);
    QTest::mouseClick(board->Tile(1), Qt::LeftButton);
  });
  QTest::mouseClick(board->Tile(8), Qt::LeftButton);
  QCOMPARE(frame5, 1);
  QVERIFY(busyInSlide);
  QCOMPARE(board->FMoves, 1);
  QCOMPARE(board->Dump(), std::string("1 2 3 / 4 5 6 / 7 0 8"));
  QCOMPARE(atGoal.count(), 0);
  QVERIFY(!board->Busy());
  const QString fault = BoardFault(*board);
  QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void BoardWidgetTest::queuedInputArrivesMidSlideAndIsDropped() {
  // A press and release on tile 7 wait in the event queue as tile 8 starts to
  // slide. The animation hands them over at its first frame, while the board
  // is busy, so they are dropped. Handed over only after the slide, they would
  // slide tile 7 into the cell tile 8 has left.
  auto board = FHost.Build(3);
  TTilePanel* seven = board->Tile(7);
  int frame = 0;
  std::vector<int> pressedAtFrame; // 0: while the board was idle
  connect(board.get(), &TSliderBoard::SlideFrame, this, [&](int AFrame) { frame = AFrame; });
  connect(seven, &QAbstractButton::pressed, this, [&] { pressedAtFrame.push_back(board->Busy() ? frame : 0); });
  const QPointF at = seven->rect().center();
  const QPointF global = seven->mapToGlobal(at);
  QCoreApplication::postEvent(
      seven, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(
      seven, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  QTest::mouseClick(board->Tile(8), Qt::LeftButton);
  QCoreApplication::processEvents(); // whatever still waits arrives now
  QCOMPARE(pressedAtFrame, std::vector<int>{1});
  QCOMPARE(board->Dump(), std::string("1 2 3 / 4 5 6 / 7 0 8"));
  QCOMPARE(board->FMoves, 1);
  QVERIFY(!board->Busy());
}

void BoardWidgetTest::resetPlacesEveryTileOfEachScheme() {
  auto board = FHost.Build(6);
  QTest::mouseClick(board->Tile(35), Qt::LeftButton);
  for (std::int32_t scheme : {gsSpiral, gsZigZag, gsNormal}) {
    board->FScheme = scheme;
    board->ResetToGoal();
    QCOMPARE(board->FMoves, 1);
    QVERIFY(board->IsSolved());
    const QString fault = BoardFault(*board);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
  }
}

void BoardWidgetTest::shuffleJumpsWithoutFramesAndRepaintsOnce_data() {
  QTest::addColumn<int>("n");
  QTest::addColumn<int>("walk");     // slides per pass
  QTest::addColumn<int>("maxMoved"); // tiles the walk may leave off their goal cell
  QTest::addColumn<QString>("result");
  QTest::newRow("4x4, the game's walk") << 4 << 20 << 15 << "1 7 3 12 / 6 10 11 9 / 13 2 4 8 / 14 15 5 0";
  // Most tiles never move here, so only the end of the shuffle repaints them.
  QTest::newRow("10x10, a short walk") << 10 << 1 << 10 << "";
}

void BoardWidgetTest::shuffleJumpsWithoutFramesAndRepaintsOnce() {
  QFETCH(int, n);
  QFETCH(int, walk);
  QFETCH(int, maxMoved);
  QFETCH(QString, result);
  auto board = FHost.Build(n);
  const int tiles = n * n - 1;
  QSignalSpy frames(board.get(), &TSliderBoard::SlideFrame);
  // Every tile has had its first paint, and nothing else waits to paint.
  for (int k = 1; k <= tiles; ++k)
    QTRY_VERIFY(board->Tile(k)->PaintCount() > 0);
  QCoreApplication::processEvents();
  std::vector<int> paintsBefore;
  for (int k = 1; k <= tiles; ++k)
    paintsBefore.push_back(board->Tile(k)->PaintCount());
  RandomSeed = 12345;
  board->BeginShuffle();
  QVERIFY(board->NoAnimation());
  ShuffleBoard(*board, static_cast<std::int16_t>(walk));
  board->EndShuffle();
  QVERIFY(!board->NoAnimation());
  QCOMPARE(frames.count(), 0);
  if (!result.isEmpty())
    QCOMPARE(QString::fromStdString(board->Dump()), result);
  QVERIFY(!board->IsSolved());
  int moved = 0;
  for (int p = 0; p < board->CellCount(); ++p)
    moved += board->FCells[static_cast<std::size_t>(p)] != board->FGoal[static_cast<std::size_t>(p)] &&
             board->FCells[static_cast<std::size_t>(p)] != 0;
  QVERIFY2(moved <= maxMoved, qPrintable(QStringLiteral("%1 tiles moved").arg(moved)));
  const QString fault = BoardFault(*board);
  QVERIFY2(fault.isEmpty(), qPrintable(fault));
  // The tiles painted other than once since the shuffle began.
  const auto offCount = [&] {
    QStringList off;
    for (int k = 1; k <= tiles; ++k) {
      const int paints = board->Tile(k)->PaintCount() - paintsBefore[std::size_t(k - 1)];
      if (paints != 1)
        off << QStringLiteral("%1 (%2 times)").arg(k).arg(paints);
    }
    return off.join(QStringLiteral(", "));
  };
  QTRY_VERIFY2(offCount().isEmpty(), qPrintable(QStringLiteral("tiles painted: ") + offCount()));
  QCoreApplication::processEvents();
  QVERIFY2(offCount().isEmpty(), qPrintable(QStringLiteral("tiles painted: ") + offCount()));
}

QTEST_MAIN(BoardWidgetTest)
#include "BoardWidgetTest.moc"
