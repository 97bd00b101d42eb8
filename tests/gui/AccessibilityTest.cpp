#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDialog>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <map>
#include <memory>
#include <utility>

#include "GuiTestSupport.h"
#include "ui/AboutBox.h"
#include "ui/AboutInfo.h"
#include "ui/Accessibility.h"
#include "ui/FlatControls.h"
#include "ui/MainWindow.h"
#include "ui/UrlControls.h"

namespace {

QAccessibleInterface* Iface(QObject* AObject) {
  return QAccessible::queryAccessibleInterface(AObject);
}

QString Description(QObject* AObject) {
  return Iface(AObject)->text(QAccessible::Description);
}

} // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void cleanup();

  void windowsAndControlsHaveRolesNamesAndDescriptions_data();
  void windowsAndControlsHaveRolesNamesAndDescriptions();
  void schemeGroupHoldsItsRadioItems();
  void boardHoldsItsEmptyCellThenItsTiles();
  void emptyCellLiesWhereNoTileIs_data();
  void emptyCellLiesWhereNoTileIs();
  void countIsLabelledByItsCaption();
  void tilesTellTheirCellAndWhetherTheyMove_data();
  void tilesTellTheirCellAndWhetherTheyMove();
  void boardDescriptionFollowsSlidesSchemesShufflesAndRebuilds();
  void shuffleIsToldOnceAtItsEnd();
  void pressActionSlidesLikeAClickThroughTheGuard();
  void pressOfATileInItsOwnSlideIsDropped();
  void boardOffersAMoveForEachTileThatCanMove_data();
  void boardOffersAMoveForEachTileThatCanMove();
  void boardMoveIsAClickCountedAnimatedChimedAndHeldOff();
  void linkActionsOpenTheirAddressesLikeAClick_data();
  void linkActionsOpenTheirAddressesLikeAClick();
  void focusRingShowsWhileFocusedAndMovesNothing_data();
  void focusRingShowsWhileFocusedAndMovesNothing();

private:
  TSliderBoard* Board() const { return FForm->FBoard; }
  QObject* Named(const QString& AName) const;
  // Presses AWidget's accessible Press action. Whether AWidget offered one;
  // the caller checks, so that a failure stops the test there.
  [[nodiscard]] bool Press(QWidget* AWidget);
  QStringList BoardActions() const { return Iface(Board())->actionInterface()->actionNames(); }

  UrlCatcher FCatcher;
  std::unique_ptr<TMainWindow> FForm;
  std::unique_ptr<TAboutBox> FBox;
  std::unique_ptr<QDialog> FStub;
};

void AccessibilityTest::initTestCase() {
  InstallAccessibility(); // as start-up does, before the first window
}

void AccessibilityTest::init() {
  FForm = std::make_unique<TMainWindow>();
  DescribeMainWindow(FForm.get()); // as start-up does
  FBox = std::make_unique<TAboutBox>();
  FStub = std::make_unique<QDialog>();
  FForm->SetAboutBox(FStub.get());
  QVERIFY(ShowActive(FForm.get()));
  QCoreApplication::processEvents();
  FCatcher.Opened.clear();
}

void AccessibilityTest::cleanup() {
  FForm.reset();
  FBox.reset();
  FStub.reset();
}

QObject* AccessibilityTest::Named(const QString& AName) const {
  if (AName == FForm->objectName())
    return FForm.get();
  if (AName == FBox->objectName())
    return FBox.get();
  if (QObject* found = FForm->findChild<QObject*>(AName))
    return found;
  return FBox->findChild<QObject*>(AName);
}

bool AccessibilityTest::Press(QWidget* AWidget) {
  QAccessibleActionInterface* actions = Iface(AWidget)->actionInterface();
  if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
    return false;
  actions->doAction(QAccessibleActionInterface::pressAction());
  return true;
}

void AccessibilityTest::windowsAndControlsHaveRolesNamesAndDescriptions_data() {
  QTest::addColumn<QString>("object");
  QTest::addColumn<int>("role");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("description");
  const QString none;
  QTest::newRow("main window") << "Form1" << int(QAccessible::Window) << "Velzor Quintaveo" << none;
  QTest::newRow("about box") << "Vo" << int(QAccessible::Dialog) << "Velzor Quintaveo" << none;
  QTest::newRow("scheme group") << "Esquema" << int(QAccessible::Grouping) << "Esquema" << none;
  QTest::newRow("board") << "FBoard" << int(QAccessible::Grouping) << "Tabuleiro"
                         << "Movimentos: 0. Vazio: linha 3, coluna 3. Podem mover: 6, 8. Resolvido.";
  QTest::newRow("size box") << "Nivel" << int(QAccessible::ComboBox) << "3 x 3"
                            << "Tamanho do tabuleiro";
  QTest::newRow("about button") << "fsBitBtn1" << int(QAccessible::Button) << "Velzor"
                                << "Sobre o jogo";
  QTest::newRow("tile") << "Tile6" << int(QAccessible::Button) << "6"
                        << "linha 2, coluna 3, pode mover";
  QTest::newRow("logo link") << "URLImage1" << int(QAccessible::Link) << QStringLiteral("Velzor \u2014 p\u00E1gina web")
                             << none;
  QTest::newRow("mail link") << "URLLabel1" << int(QAccessible::Link) << MakerMailAddress << none;
}

void AccessibilityTest::windowsAndControlsHaveRolesNamesAndDescriptions() {
  QFETCH(QString, object);
  QFETCH(int, role);
  QFETCH(QString, name);
  QFETCH(QString, description);
  QObject* target = Named(object);
  QVERIFY2(target, qPrintable(object));
  QAccessibleInterface* iface = Iface(target);
  QVERIFY(iface && iface->isValid());
  QCOMPARE(int(iface->role()), role);
  QCOMPARE(iface->text(QAccessible::Name), name);
  QCOMPARE(iface->text(QAccessible::Description), description);
}

void AccessibilityTest::schemeGroupHoldsItsRadioItems() {
  QAccessibleInterface* group = Iface(FForm->Esquema);
  QCOMPARE(group->childCount(), 3);
  const QStringList names{"Normal", "Zig Zag", "Espiral"};
  for (int i = 0; i < 3; ++i) {
    QCOMPARE(group->child(i)->role(), QAccessible::RadioButton);
    QCOMPARE(group->child(i)->text(QAccessible::Name), names[i]);
    QCOMPARE(group->child(i)->parent()->object(), FForm->Esquema);
  }
  QVERIFY(group->child(0)->state().checked);
}

void AccessibilityTest::boardHoldsItsEmptyCellThenItsTiles() {
  // The empty cell first, blank space named as the description names it, then
  // the tiles. The focus ring lies over the tiles but is no object of its own
  // to a listener.
  QAccessibleInterface* board = Iface(Board());
  QCOMPARE(board->childCount(), 9);
  QAccessibleInterface* gap = board->child(0);
  QVERIFY(gap && gap->isValid());
  QCOMPARE(gap->role(), QAccessible::Whitespace);
  QCOMPARE(gap->text(QAccessible::Name), QStringLiteral("Vazio"));
  QCOMPARE(gap->object(), nullptr);
  QCOMPARE(gap->parent()->object(), Board());
  QVERIFY(!gap->state().invisible);
  QVERIFY(!gap->state().focusable);
  QCOMPARE(gap->childCount(), 0);
  QCOMPARE(board->child(0), gap); // one object, asked for twice
  for (int i = 0; i < board->childCount(); ++i) {
    QCOMPARE(board->indexOfChild(board->child(i)), i);
    if (i > 0)
      QVERIFY(qobject_cast<TTilePanel*>(board->child(i)->object()));
  }
  // The board takes the focus from the arrow keys, though Tab passes it by:
  // a reader must know it can land there. Tiles still never take the focus;
  // nor do the links in the about box.
  QVERIFY(board->state().focusable);
  QVERIFY(!board->child(0)->state().focusable);
  QVERIFY(!Iface(FBox->URLImage1)->state().focusable);
  QVERIFY(!Iface(FBox->URLLabel1)->state().focusable);
  QVERIFY(Iface(FBox->fsBitBtn1)->state().focusable);
}

void AccessibilityTest::emptyCellLiesWhereNoTileIs_data() {
  QTest::addColumn<int>("size");          // item picked in the size box; -1: the board of start-up
  QTest::addColumn<int>("scheme");        // scheme item clicked
  QTest::addColumn<QList<int>>("clicks"); // tiles clicked, in order
  QTest::addColumn<int>("row");           // where the gap is then, 0-based
  QTest::addColumn<int>("col");
  QTest::newRow("start, bottom-right corner") << -1 << 0 << QList<int>{} << 2 << 2;
  QTest::newRow("after a slide to the right") << -1 << 0 << QList<int>{8} << 2 << 1;
  QTest::newRow("after a slide down") << -1 << 0 << QList<int>{8, 5} << 1 << 1;
  QTest::newRow("a fixed tile clicked") << -1 << 0 << QList<int>{1} << 2 << 2;
  QTest::newRow("spiral, in the middle") << -1 << 2 << QList<int>{} << 1 << 1;
  QTest::newRow("4 x 4 zig zag, bottom-left") << 1 << 1 << QList<int>{} << 3 << 0;
  QTest::newRow("10 x 10, after a slide") << 7 << 0 << QList<int>{90} << 8 << 9;
}

void AccessibilityTest::emptyCellLiesWhereNoTileIs() {
  QFETCH(int, size);
  QFETCH(int, scheme);
  QFETCH(QList<int>, clicks);
  QFETCH(int, row);
  QFETCH(int, col);
  if (size >= 0)
    QVERIFY(PickSize(FForm->Nivel, size));
  QTest::mouseClick(FForm->Esquema->Item(scheme), Qt::LeftButton);
  for (int tile : clicks)
    QTest::mouseClick(Board()->Tile(tile), Qt::LeftButton);
  // The cell on screen, from the board's own square and its side.
  const int side = Board()->width() / Board()->FCols;
  const QRect cell(Board()->mapToGlobal(QPoint(col * side, row * side)), QSize(side, side));
  QAccessibleInterface* board = Iface(Board());
  QAccessibleInterface* gap = board->child(0);
  QCOMPARE(gap->rect(), cell);
  for (int k = 1; k < Board()->CellCount(); ++k) {
    const QRect tile(Board()->Tile(k)->mapToGlobal(QPoint(0, 0)), Board()->Tile(k)->size());
    QVERIFY2(!tile.intersects(cell), qPrintable(QStringLiteral("tile %1 lies in the empty cell").arg(k)));
  }
  // Found there by a point, as a screen reader's review finds what lies under
  // it; a tile is still found under its own centre.
  QCOMPARE(board->childAt(cell.center().x(), cell.center().y()), gap);
  TTilePanel* beside = Board()->Tile(Board()->FCells[static_cast<std::size_t>(Board()->FBlank == 0 ? 1 : 0)]);
  const QPoint onTile = beside->mapToGlobal(beside->rect().center());
  QCOMPARE(board->childAt(onTile.x(), onTile.y())->object(), beside);
}

void AccessibilityTest::countIsLabelledByItsCaption() {
  const auto labels = Iface(FForm->Movimentos)->relations(QAccessible::Label);
  QCOMPARE(labels.size(), 1);
  QCOMPARE(labels[0].first->object(), FForm->fsLabel1);
  const auto labelled = Iface(FForm->fsLabel1)->relations(QAccessible::Labelled);
  QCOMPARE(labelled.size(), 1);
  QCOMPARE(labelled[0].first->object(), FForm->Movimentos);
}

void AccessibilityTest::tilesTellTheirCellAndWhetherTheyMove_data() {
  // Before and after tile 8 slides right into the corner.
  QTest::addColumn<int>("tile");
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("after");
  QTest::newRow("1 stays put, far away") << 1 << "linha 1, coluna 1"
                                         << "linha 1, coluna 1";
  QTest::newRow("4 stays put, far away") << 4 << "linha 2, coluna 1"
                                         << "linha 2, coluna 1";
  QTest::newRow("5 comes next to the gap") << 5 << "linha 2, coluna 2"
                                           << "linha 2, coluna 2, pode mover";
  QTest::newRow("6 leaves the gap") << 6 << "linha 2, coluna 3, pode mover"
                                    << "linha 2, coluna 3";
  QTest::newRow("7 comes next to the gap") << 7 << "linha 3, coluna 1"
                                           << "linha 3, coluna 1, pode mover";
  QTest::newRow("8 moves and can move back") << 8 << "linha 3, coluna 2, pode mover"
                                             << "linha 3, coluna 3, pode mover";
}

void AccessibilityTest::tilesTellTheirCellAndWhetherTheyMove() {
  QFETCH(int, tile);
  QFETCH(QString, before);
  QFETCH(QString, after);
  QCOMPARE(Description(Board()->Tile(tile)), before);
  QSignalSpy finished(Board(), &TSliderBoard::ClickFinished);
  QTest::mouseClick(Board()->Tile(8), Qt::LeftButton);
  QCOMPARE(finished.count(), 1);
  QTRY_COMPARE(Description(Board()), QStringLiteral("Movimentos: 1. Vazio: linha 3, coluna 2. Podem mover: 5, 7, 8."));
  QCOMPARE(Description(Board()->Tile(tile)), after);
}

void AccessibilityTest::boardDescriptionFollowsSlidesSchemesShufflesAndRebuilds() {
  QTest::mouseClick(Board()->Tile(6), Qt::LeftButton);
  QTRY_COMPARE(Description(Board()), QStringLiteral("Movimentos: 1. Vazio: linha 2, coluna 3. Podem mover: 3, 5, 6."));
  QCOMPARE(Description(Board()->Tile(6)), QStringLiteral("linha 3, coluna 3, pode mover"));
  // Back at the goal by a slide.
  QTest::mouseClick(Board()->Tile(6), Qt::LeftButton);
  QTRY_COMPARE(Description(Board()),
               QStringLiteral("Movimentos: 2. Vazio: linha 3, coluna 3. Podem mover: 6, 8. Resolvido."));
  // A new scheme: its goal at once, the count kept; the spiral ends in the middle.
  QTest::mouseClick(FForm->Esquema->Item(2), Qt::LeftButton);
  QTRY_COMPARE(Description(Board()),
               QStringLiteral("Movimentos: 2. Vazio: linha 2, coluna 2. Podem mover: 2, 4, 6, 8. Resolvido."));
  QCOMPARE(Description(Board()->Tile(8)), QStringLiteral("linha 2, coluna 1, pode mover"));
  QCOMPARE(Description(Board()->Tile(1)), QStringLiteral("linha 1, coluna 1"));
  // A shuffle: the count back at 0, the gap where the seeded walk left it.
  QTest::mouseClick(FForm->Baralhar, Qt::LeftButton);
  QCOMPARE(Board()->Dump(), std::string("4 2 8 / 6 7 3 / 5 1 0"));
  QTRY_COMPARE(Description(Board()), QStringLiteral("Movimentos: 0. Vazio: linha 3, coluna 3. Podem mover: 1, 3."));
  const QStringList shuffled{"linha 3, coluna 2, pode mover",
                             "linha 1, coluna 2",
                             "linha 2, coluna 3, pode mover",
                             "linha 1, coluna 1",
                             "linha 3, coluna 1",
                             "linha 2, coluna 1",
                             "linha 2, coluna 2",
                             "linha 1, coluna 3"};
  for (int k = 1; k <= 8; ++k)
    QCOMPARE(Description(Board()->Tile(k)), shuffled[k - 1]);
  // A rebuild: a new board of its own, at its goal with its own count.
  QVERIFY(PickSize(FForm->Nivel, 1));
  QCOMPARE(Board()->FCols, 4);
  QTRY_COMPARE(Description(Board()),
               QStringLiteral("Movimentos: 0. Vazio: linha 3, coluna 2. Podem mover: 9, 11, 13, 15. Resolvido."));
  QCOMPARE(Iface(Board())->text(QAccessible::Name), QStringLiteral("Tabuleiro"));
  QCOMPARE(Iface(Board())->childCount(), 16); // the empty cell and 15 tiles
}

void AccessibilityTest::shuffleIsToldOnceAtItsEnd() {
  QVERIFY(PickSize(FForm->Nivel, 7)); // 10 x 10: 200 slides
  QCoreApplication::processEvents();
  const QString atGoal = Description(Board());
  QCOMPARE(atGoal, QStringLiteral("Movimentos: 0. Vazio: linha 10, coluna 10. Podem mover: 90, 99. Resolvido."));
  // Seen from inside the shuffle, at every slide: nothing told yet.
  QStringList seen;
  const TNotifyEvent onMove = Board()->FOnMove;
  Board()->FOnMove = [&](TBoardModel* ASender) {
    onMove(ASender);
    seen << Description(Board()) + QLatin1Char('|') + Description(Board()->Tile(99));
  };
  QTest::mouseClick(FForm->Baralhar, Qt::LeftButton);
  QCOMPARE(seen.size(), 200);
  seen.removeDuplicates();
  QCOMPARE(seen, QStringList{atGoal + QStringLiteral("|linha 10, coluna 9, pode mover")});
  // Told once it is over, with the count the window reset.
  QTRY_COMPARE(Description(Board()),
               QStringLiteral("Movimentos: 0. Vazio: linha 6, coluna 6. Podem mover: 45, 46, 55, 67."));
  QCOMPARE(FForm->Movimentos->text(), QStringLiteral("0"));
}

void AccessibilityTest::pressActionSlidesLikeAClickThroughTheGuard() {
  QSignalSpy finished(Board(), &TSliderBoard::ClickFinished);
  QSignalSpy atGoal(Board(), &TSliderBoard::ClickedAtGoal);
  QSignalSpy frames(Board(), &TSliderBoard::SlideFrame);
  // A movable tile slides, animated, and counts.
  QVERIFY(Press(Board()->Tile(8)));
  QTRY_COMPARE(finished.count(), 1);
  QCOMPARE(Board()->FMoves, 1);
  QCOMPARE(frames.count(), TSliderBoard::SlideFrames);
  QCOMPARE(FForm->Movimentos->text(), QStringLiteral("1"));
  QCOMPARE(atGoal.count(), 0);
  QCOMPARE(BoardFault(*Board()), QString());
  // A fixed one does not.
  QVERIFY(Press(Board()->Tile(1)));
  QTRY_COMPARE(finished.count(), 2);
  QCOMPARE(Board()->FMoves, 1);
  // Back to the goal: the solved sound's cue, as for a click.
  QVERIFY(Press(Board()->Tile(8)));
  QTRY_COMPARE(finished.count(), 3);
  QCOMPARE(atGoal.count(), 1);
  QTRY_COMPARE(Description(Board()),
               QStringLiteral("Movimentos: 2. Vazio: linha 3, coluna 3. Podem mover: 6, 8. Resolvido."));
  // Held off while a click is being handled, as a click would be: tile 6 still
  // borders the empty cell while tile 8 slides into it, and a press landing in
  // the middle of that slide is dropped.
  bool tried = false;
  bool pressed = false;
  bool clickedInSlide = false;
  QSignalSpy tileClicked(Board()->Tile(6), &QAbstractButton::clicked);
  const QMetaObject::Connection midSlide = connect(Board(), &TSliderBoard::SlideFrame, this, [&](int) {
    if (std::exchange(tried, true))
      return;
    pressed = Press(Board()->Tile(6));
    // The press action clicks at once: the slide is still running when it
    // does.
    clickedInSlide = QTest::qWaitFor([&tileClicked] { return tileClicked.count() == 1; });
  });
  QTest::mouseClick(Board()->Tile(8), Qt::LeftButton);
  disconnect(midSlide);
  QVERIFY(pressed);
  QVERIFY2(clickedInSlide, "the press did not click tile 6 in mid-slide");
  QTRY_COMPARE(finished.count(), 4);
  // A dropped press that was only put off would come back through the queue.
  QVERIFY(QueueDrained());
  QCOMPARE(finished.count(), 4);
  QCOMPARE(Board()->FMoves, 3);
  QCOMPARE(Board()->Dump(), std::string("1 2 3 / 4 5 6 / 7 0 8"));
  QCOMPARE(BoardFault(*Board()), QString());
  // None of it moved the focus.
  QCOMPARE(QApplication::focusWidget(), FForm->Nivel);
}

void AccessibilityTest::pressOfATileInItsOwnSlideIsDropped() {
  // A screen reader that clicks a tile and wrongly takes the click for lost
  // presses the tile's action straight after, while the tile slides (Orca 43
  // does, now and then). Dropped like any input in mid-slide, the press does
  // not send the tile back once its slide is over.
  QSignalSpy finished(Board(), &TSliderBoard::ClickFinished);
  bool tried = false;
  bool pressed = false;
  const QMetaObject::Connection midSlide = connect(Board(), &TSliderBoard::SlideFrame, this, [&](int) {
    if (!std::exchange(tried, true))
      pressed = Press(Board()->Tile(8));
  });
  QTest::mouseClick(Board()->Tile(8), Qt::LeftButton);
  disconnect(midSlide);
  QVERIFY(pressed);
  // A press put off, as Qt's own buttons put theirs off by 100 ms, would have
  // clicked by now.
  QTest::qWait(300);
  QVERIFY(QueueDrained());
  QCOMPARE(finished.count(), 1);
  QCOMPARE(Board()->FMoves, 1);
  QCOMPARE(Board()->Dump(), std::string("1 2 3 / 4 5 6 / 7 0 8"));
  QCOMPARE(BoardFault(*Board()), QString());
}

void AccessibilityTest::boardOffersAMoveForEachTileThatCanMove_data() {
  QTest::addColumn<int>("size");   // item picked in the size box; -1: the board of start-up
  QTest::addColumn<int>("scheme"); // scheme item clicked
  QTest::addColumn<int>("slide");  // tile clicked before; 0: none
  QTest::addColumn<QStringList>("actions");
  QTest::newRow("gap in the bottom-right corner")
      << -1 << 0 << 0 << QStringList{"Mover o 6 para baixo", "Mover o 8 para a direita"};
  QTest::newRow("gap on the bottom edge")
      << -1 << 0 << 8 << QStringList{"Mover o 5 para baixo", "Mover o 7 para a direita", "Mover o 8 para a esquerda"};
  QTest::newRow("gap on the right edge") << -1 << 0 << 6
                                         << QStringList{"Mover o 3 para baixo", "Mover o 5 para a direita",
                                                        "Mover o 6 para cima"};
  QTest::newRow("gap in the middle, spiral") << -1 << 2 << 0
                                             << QStringList{"Mover o 2 para baixo", "Mover o 4 para a esquerda",
                                                            "Mover o 6 para cima", "Mover o 8 para a direita"};
  QTest::newRow("4 x 4 zig zag, gap in the bottom-left corner")
      << 1 << 1 << 0 << QStringList{"Mover o 9 para baixo", "Mover o 15 para a esquerda"};
  QTest::newRow("10 x 10, two-digit tiles")
      << 7 << 0 << 0 << QStringList{"Mover o 90 para baixo", "Mover o 99 para a direita"};
}

void AccessibilityTest::boardOffersAMoveForEachTileThatCanMove() {
  QFETCH(int, size);
  QFETCH(int, scheme);
  QFETCH(int, slide);
  QFETCH(QStringList, actions);
  if (size >= 0)
    QVERIFY(PickSize(FForm->Nivel, size));
  QTest::mouseClick(FForm->Esquema->Item(scheme), Qt::LeftButton);
  if (slide > 0)
    QTest::mouseClick(Board()->Tile(slide), Qt::LeftButton);
  QCOMPARE(BoardActions(), actions);
  // Each one slides the tile it names into the gap, the way it says; sliding
  // it back brings the same list again.
  QSignalSpy finished(Board(), &TSliderBoard::ClickFinished);
  for (const QString& action : actions) {
    const int tile = action.section(QLatin1Char(' '), 2, 2).toInt();
    const std::int32_t gap = Board()->FBlank;
    const std::int32_t from = Board()->CellOfTile(tile);
    const int moves = Board()->FMoves;
    Iface(Board())->actionInterface()->doAction(action);
    QCOMPARE(Board()->CellOfTile(tile), gap);
    QCOMPARE(Board()->FMoves, moves + 1);
    const std::int32_t dcol =
        Board()->FCellCol[static_cast<std::size_t>(gap)] - Board()->FCellCol[static_cast<std::size_t>(from)];
    const std::int32_t drow =
        Board()->FCellRow[static_cast<std::size_t>(gap)] - Board()->FCellRow[static_cast<std::size_t>(from)];
    const QString way = dcol > 0   ? QStringLiteral("para a direita")
                        : dcol < 0 ? QStringLiteral("para a esquerda")
                        : drow > 0 ? QStringLiteral("para baixo")
                                   : QStringLiteral("para cima");
    QVERIFY2(action.endsWith(way), qPrintable(action + QStringLiteral(": the tile went ") + way));
    QVERIFY(!BoardActions().contains(action)); // the list follows the gap
    QTest::mouseClick(Board()->Tile(tile), Qt::LeftButton);
    QCOMPARE(BoardActions(), actions);
  }
  QCOMPARE(finished.count(), 2 * actions.size());
  QCOMPARE(BoardFault(*Board()), QString());
}

void AccessibilityTest::boardMoveIsAClickCountedAnimatedChimedAndHeldOff() {
  QSignalSpy finished(Board(), &TSliderBoard::ClickFinished);
  QSignalSpy atGoal(Board(), &TSliderBoard::ClickedAtGoal);
  QSignalSpy frames(Board(), &TSliderBoard::SlideFrame);
  QAccessibleActionInterface* moves = Iface(Board())->actionInterface();
  moves->doAction(QStringLiteral("Mover o 8 para a direita"));
  QCOMPARE(finished.count(), 1);
  QCOMPARE(frames.count(), TSliderBoard::SlideFrames);
  QCOMPARE(FForm->Movimentos->text(), QStringLiteral("1"));
  QCOMPARE(atGoal.count(), 0);
  // Back at the goal: the chime's cue.
  moves->doAction(QStringLiteral("Mover o 8 para a esquerda"));
  QCOMPARE(finished.count(), 2);
  QCOMPARE(atGoal.count(), 1);
  QCOMPARE(FForm->Movimentos->text(), QStringLiteral("2"));
  // A move asked for while a slide runs is dropped, as a click would be: tile 6
  // still borders the gap tile 8 is sliding into.
  bool tried = false;
  QStringList offered;
  const QMetaObject::Connection midSlide = connect(Board(), &TSliderBoard::SlideFrame, this, [&](int) {
    if (std::exchange(tried, true))
      return;
    offered = moves->actionNames();
    moves->doAction(QStringLiteral("Mover o 6 para baixo"));
  });
  QTest::mouseClick(Board()->Tile(8), Qt::LeftButton);
  disconnect(midSlide);
  QVERIFY(offered.contains(QStringLiteral("Mover o 6 para baixo")));
  QVERIFY(QueueDrained());
  QCOMPARE(finished.count(), 3);
  QCOMPARE(Board()->FMoves, 3);
  QCOMPARE(Board()->Dump(), std::string("1 2 3 / 4 5 6 / 7 0 8"));
  QCOMPARE(BoardFault(*Board()), QString());
  // An action the board does not offer now does nothing.
  moves->doAction(QStringLiteral("Mover o 6 para baixo"));
  QVERIFY(QueueDrained());
  QCOMPARE(Board()->FMoves, 3);
  // None of it moved the focus.
  QCOMPARE(QApplication::focusWidget(), FForm->Nivel);
}

void AccessibilityTest::linkActionsOpenTheirAddressesLikeAClick_data() {
  QTest::addColumn<QString>("object");
  QTest::addColumn<QUrl>("address");
  QTest::newRow("logo") << "URLImage1" << QUrl(MakerWebAddress);
  QTest::newRow("mail") << "URLLabel1" << QUrl(QStringLiteral("mailto:") + MakerMailAddress);
}

void AccessibilityTest::linkActionsOpenTheirAddressesLikeAClick() {
  QFETCH(QString, object);
  QFETCH(QUrl, address);
  auto* link = qobject_cast<TUrlControl*>(Named(object));
  QVERIFY(link);
  QVERIFY(Press(link));
  QCOMPARE(FCatcher.Opened, QList<QUrl>{address});
  // And a click still opens it the same way.
  QTest::mouseClick(link, Qt::LeftButton);
  QCOMPARE(FCatcher.Opened, (QList<QUrl>{address, address}));
  // A link with no address offers nothing to press.
  link->SetAddress(QString());
  QVERIFY(Iface(link)->actionInterface()->actionNames().isEmpty());
}

void AccessibilityTest::focusRingShowsWhileFocusedAndMovesNothing_data() {
  QTest::addColumn<QString>("object");
  QTest::newRow("board") << "FBoard";
  QTest::newRow("scheme frame") << "Esquema";
}

void AccessibilityTest::focusRingShowsWhileFocusedAndMovesNothing() {
  QFETCH(QString, object);
  auto* target = qobject_cast<QWidget*>(Named(object));
  QVERIFY(target);
  std::map<QWidget*, QRect> places;
  for (QWidget* w : FForm->findChildren<QWidget*>())
    if (w->window() == FForm.get()) // not the size box's list
      places[w] = w->geometry();
  const QImage before = target->grab().toImage();
  // The arrows walk the ring from the about button: on to the board, or back
  // past Sair and Baralhar to the scheme frame.
  FForm->fsBitBtn1->setFocus();
  const bool board = object == QLatin1String("FBoard");
  for (int i = 0; i < (board ? 1 : 3); ++i)
    QTest::keyClick(QApplication::focusWidget(), board ? Qt::Key_Right : Qt::Key_Left);
  QCOMPARE(QApplication::focusWidget(), target);
  QTRY_VERIFY(target->grab().toImage() != before);
  const QImage focused = target->grab().toImage();
  // Only pixels on a rectangle two pixels inside the edge changed.
  int changed = 0;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      if (before.pixel(x, y) != focused.pixel(x, y)) {
        ++changed;
        const bool onRing = ((x == 2 || x == before.width() - 3) && y >= 2 && y <= before.height() - 3) ||
                            ((y == 2 || y == before.height() - 3) && x >= 2 && x <= before.width() - 3);
        QVERIFY2(onRing, qPrintable(QStringLiteral("pixel %1,%2 changed off the ring").arg(x).arg(y)));
      }
  QVERIFY(changed > before.width());
  for (const auto& [w, place] : places)
    QCOMPARE(w->geometry(), place);
  // Gone with the focus.
  QTest::keyClick(target, Qt::Key_Right);
  QVERIFY(QApplication::focusWidget() != target);
  QTRY_COMPARE(target->grab().toImage(), before);
}

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
