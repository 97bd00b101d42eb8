#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <algorithm>

#include "ui/AccessibilityBridgeFix.h"
#include "ui/FlatControls.h"
#include "ui/FocusRing.h"
#include "ui/MainWindow.h"
#include "ui/SliderBoard.h"
#include "ui/UrlControls.h"

namespace {

// A link of the about box: a link role, and a Press action that opens the
// address through the same call as a click.
class TUrlAccessible : public QAccessibleWidget {
public:
  explicit TUrlAccessible(TUrlControl* AControl) : QAccessibleWidget(AControl, QAccessible::Link) {}

  QString text(QAccessible::Text AText) const override {
    QString out = QAccessibleWidget::text(AText);
    // A link with no name of its own, as the mail link, reads as the text it
    // shows; the logo shows none and is named in the about box's .ui file.
    if (AText == QAccessible::Name && out.isEmpty())
      out = Control()->text();
    return out;
  }

  QAccessible::State state() const override {
    QAccessible::State out = QAccessibleWidget::state();
    out.linked = true;
    return out;
  }

  QStringList actionNames() const override {
    if (!widget()->isEnabled() || Control()->Address().isEmpty())
      return {};
    return {pressAction()};
  }

  void doAction(const QString& AAction) override {
    if (AAction == pressAction() && widget()->isEnabled())
      Control()->Open();
  }

private:
  TUrlControl* Control() const { return static_cast<TUrlControl*>(widget()); }
};

// The texts told of the board and its tiles, kept where Qt does not report
// them: a new board is described before it shows without a word on the bus,
// and each change is then reported once, by the describer.
const char* const ToldName = "quintaveoToldName";
const char* const ToldDescription = "quintaveoToldDescription";

QString Told(const QWidget* AWidget, const char* AWhat) {
  return AWidget->property(AWhat).toString();
}

// A tile: a button named by the number it shows, pressed by its own click at
// once, as the board's moves are. Put off, as Qt presses its own buttons, a
// press that comes while this very tile slides (a screen reader that clicked
// it and wrongly thought the click lost, as Orca 43 now and then does) would
// land after the slide and send the tile back; at once, the slide drops it.
class TTileAccessible : public QAccessibleWidget {
public:
  explicit TTileAccessible(TTilePanel* ATile) : QAccessibleWidget(ATile, QAccessible::Button) {}

  QString text(QAccessible::Text AText) const override {
    if (AText == QAccessible::Name)
      return Tile()->text();
    if (AText == QAccessible::Description)
      return Told(widget(), ToldDescription);
    return QAccessibleWidget::text(AText);
  }

  QStringList actionNames() const override { return {pressAction()}; }

  void doAction(const QString& AAction) override {
    if (AAction == pressAction())
      Tile()->click();
  }

  QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  TTilePanel* Tile() const { return static_cast<TTilePanel*>(widget()); }
};

// The empty cell: blank space among the tiles, where it lies now. It is the
// board's first object, ahead of the tiles: a screen reader's review of the
// window starts at the first object of the board that holds the focus, so it
// starts where every move is made, beside the tiles that can move.
class TGapAccessible : public QAccessibleInterface {
public:
  explicit TGapAccessible(TSliderBoard* ABoard) : FBoard(ABoard) {}

  bool isValid() const override { return !FBoard.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return FBoard ? FBoard->window()->windowHandle() : nullptr; }
  QVector<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override {
    return {};
  }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(FBoard.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text AText) const override {
    return AText == QAccessible::Name ? QStringLiteral("Vazio") : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!FBoard)
      return {};
    const int side = FBoard->TileSize();
    return {FBoard->mapToGlobal(FBoard->CellPlace(FBoard->FBlank)), QSize(side, side)};
  }
  QAccessible::Role role() const override { return QAccessible::Whitespace; }
  QAccessible::State state() const override {
    QAccessible::State out;
    out.invisible = !FBoard || !FBoard->isVisible();
    return out;
  }

private:
  QPointer<TSliderBoard> FBoard;
};

// The board: a group of the empty cell and the tiles that offers one action
// per tile that can move, named for the tile and the way it goes. An action
// clicks that tile, so it follows every rule of a click.
class TBoardAccessible : public QAccessibleWidget {
public:
  explicit TBoardAccessible(TSliderBoard* ABoard) : QAccessibleWidget(ABoard, QAccessible::Grouping) {}
  ~TBoardAccessible() override {
    if (FGap)
      QAccessible::deleteAccessibleInterface(FGap);
  }

  int childCount() const override { return QAccessibleWidget::childCount() + 1; }

  QAccessibleInterface* child(int AIndex) const override {
    return AIndex == 0 ? Gap() : QAccessibleWidget::child(AIndex - 1);
  }

  int indexOfChild(const QAccessibleInterface* AChild) const override {
    if (AChild && AChild == Gap())
      return 0;
    const int tile = QAccessibleWidget::indexOfChild(AChild);
    return tile < 0 ? -1 : tile + 1;
  }

  QString text(QAccessible::Text AText) const override {
    if (AText == QAccessible::Name)
      return Told(widget(), ToldName);
    if (AText == QAccessible::Description)
      return Told(widget(), ToldDescription);
    return QAccessibleWidget::text(AText);
  }

  // The arrow keys give the board the focus, though Tab passes it by; Qt
  // would report a widget Tab skips as one that never takes it.
  QAccessible::State state() const override {
    QAccessible::State out = QAccessibleWidget::state();
    out.focusable = true;
    return out;
  }

  QStringList actionNames() const override {
    QStringList out = QAccessibleWidget::actionNames();
    for (const TBoardMove& move : BoardMoves(*Board()))
      out << move.Name;
    return out;
  }

  QString localizedActionName(const QString& AAction) const override {
    return IsMove(AAction) ? AAction : QAccessibleWidget::localizedActionName(AAction);
  }

  QString localizedActionDescription(const QString& AAction) const override {
    return IsMove(AAction) ? AAction : QAccessibleWidget::localizedActionDescription(AAction);
  }

  QStringList keyBindingsForAction(const QString& AAction) const override {
    return IsMove(AAction) ? QStringList() : QAccessibleWidget::keyBindingsForAction(AAction);
  }

  void doAction(const QString& AAction) override {
    for (const TBoardMove& move : BoardMoves(*Board()))
      if (move.Name == AAction) {
        // The tile's own click, at once: a slide running now drops it.
        Board()->Tile(move.Tile)->click();
        return;
      }
    QAccessibleWidget::doAction(AAction);
  }

private:
  TSliderBoard* Board() const { return static_cast<TSliderBoard*>(widget()); }
  // Made when first asked for and kept, under one id, as long as the board.
  QAccessibleInterface* Gap() const {
    if (!FGap)
      FGap = QAccessible::registerAccessibleInterface(new TGapAccessible(Board()));
    return QAccessible::accessibleInterface(FGap);
  }
  bool IsMove(const QString& AAction) const {
    const auto moves = BoardMoves(*Board());
    const auto named = [&AAction](const TBoardMove& AMove) { return AMove.Name == AAction; };
    return std::any_of(moves.begin(), moves.end(), named);
  }

  mutable QAccessible::Id FGap = 0;
};

bool IsClass(const QString& AClass, const QMetaObject& AMeta) {
  return AClass == QLatin1String(AMeta.className());
}

// Called for each class of an object's ancestry, most derived first; Qt's own
// factory knows none of these names.
QAccessibleInterface* GameWidgetFactory(const QString& AClass, QObject* AObject) {
  if (!AObject || !AObject->isWidgetType())
    return nullptr;
  auto* widget = static_cast<QWidget*>(AObject);
  // A caption-less frame of radio items is a named group to a listener, not a
  // bare frame; so is the board, a group of tiles.
  if (IsClass(AClass, TFlatRadioGroup::staticMetaObject))
    return new QAccessibleWidget(widget, QAccessible::Grouping);
  if (IsClass(AClass, TSliderBoard::staticMetaObject))
    return new TBoardAccessible(static_cast<TSliderBoard*>(widget));
  if (IsClass(AClass, TTilePanel::staticMetaObject))
    return new TTileAccessible(static_cast<TTilePanel*>(widget));
  // A plain top-level QWidget would otherwise be a "filler".
  if (IsClass(AClass, TMainWindow::staticMetaObject))
    return new QAccessibleWidget(widget, QAccessible::Window);
  if (IsClass(AClass, TUrlControl::staticMetaObject))
    return new TUrlAccessible(static_cast<TUrlControl*>(widget));
  return nullptr;
}

// Keeps AText as what AWidget's interface describes it with. Whether it
// differs from what was told before.
bool KeepDescription(QWidget* AWidget, const QString& AText) {
  if (Told(AWidget, ToldDescription) == AText)
    return false;
  AWidget->setProperty(ToldDescription, AText);
  return true;
}

// Reports that AWidget's description changed; Qt's bridge reads the new text
// from its interface.
void TellDescription(QWidget* AWidget) {
  QAccessibleEvent changed(AWidget, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&changed);
}

// Describes a board and rings it while it holds the focus; both go with it.
void DescribeBoard(TSliderBoard* ABoard) {
  new TBoardDescriber(ABoard);
  new TFocusRing(ABoard);
}

} // namespace

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(GameWidgetFactory);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    InstallBridgeFix();
#endif
    return true;
  }();
  (void)installed;
}

void DescribeMainWindow(TMainWindow* AForm) {
  new TFocusRing(AForm->Esquema);
  if (AForm->FBoard)
    DescribeBoard(AForm->FBoard);
  QObject::connect(AForm, &TMainWindow::BoardCreated, AForm, &DescribeBoard);
}

std::vector<TBoardMove> BoardMoves(const TBoardModel& ABoard) {
  const auto blank = static_cast<std::size_t>(ABoard.FBlank);
  std::vector<TBoardMove> out;
  for (std::int32_t p = 0; p < ABoard.CellCount(); ++p) {
    if (!ABoard.CanSlide(p))
      continue;
    const auto cell = static_cast<std::size_t>(p);
    // The tile goes where the gap is.
    const QString way = ABoard.FCellCol[cell] < ABoard.FCellCol[blank]   ? QStringLiteral("para a direita")
                        : ABoard.FCellCol[cell] > ABoard.FCellCol[blank] ? QStringLiteral("para a esquerda")
                        : ABoard.FCellRow[cell] < ABoard.FCellRow[blank] ? QStringLiteral("para baixo")
                                                                         : QStringLiteral("para cima");
    const int tile = ABoard.FCells[cell];
    out.push_back({tile, QStringLiteral("Mover o %1 %2").arg(tile).arg(way)});
  }
  const auto byTile = [](const TBoardMove& A, const TBoardMove& B) { return A.Tile < B.Tile; };
  std::sort(out.begin(), out.end(), byTile);
  return out;
}

QString BoardDescription(const TBoardModel& ABoard) {
  const auto blank = static_cast<std::size_t>(ABoard.FBlank);
  QStringList movable;
  for (const TBoardMove& move : BoardMoves(ABoard))
    movable << QString::number(move.Tile);
  QString out = QStringLiteral("Movimentos: %1. Vazio: linha %2, coluna %3. Podem mover: %4.")
                    .arg(ABoard.FMoves)
                    .arg(ABoard.FCellRow[blank] + 1)
                    .arg(ABoard.FCellCol[blank] + 1)
                    .arg(movable.join(QStringLiteral(", ")));
  if (ABoard.IsSolved())
    out += QStringLiteral(" Resolvido.");
  return out;
}

QString TileDescription(const TBoardModel& ABoard, std::int32_t APos) {
  const auto p = static_cast<std::size_t>(APos);
  QString out = QStringLiteral("linha %1, coluna %2").arg(ABoard.FCellRow[p] + 1).arg(ABoard.FCellCol[p] + 1);
  if (ABoard.CanSlide(APos))
    out += QStringLiteral(", pode mover");
  return out;
}

TBoardDescriber::TBoardDescriber(TSliderBoard* ABoard) : QObject(ABoard), FBoard(ABoard) {
  // Named and described before it shows: a listener finds the texts there
  // when it meets the board, and a new board sends no change for them.
  FBoard->setProperty(ToldName, QStringLiteral("Tabuleiro"));
  Refresh(false);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  // The new board is told once it is on show.
  const auto announce = [this] { Announce(); };
  QMetaObject::invokeMethod(this, announce, Qt::QueuedConnection);
#endif
  connect(FBoard, &TSliderBoard::ArrangementChanged, this, &TBoardDescriber::Request);
}

void TBoardDescriber::Request() {
  if (FPending)
    return;
  FPending = true;
  // Dropped with this object if the board goes first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        FPending = false;
        Refresh();
      },
      Qt::QueuedConnection);
}

void TBoardDescriber::Refresh(bool ATell) {
  // The board first: a screen reader works through the events in order, and
  // the board's own text is what it speaks.
  if (KeepDescription(FBoard, BoardDescription(*FBoard)) && ATell) {
    TellDescription(FBoard);
    Announce();
  }
  for (std::int32_t p = 0; p < FBoard->CellCount(); ++p) {
    const int tile = FBoard->FCells[static_cast<std::size_t>(p)];
    if (tile > 0 && KeepDescription(FBoard->Tile(tile), TileDescription(*FBoard, p)) && ATell)
      TellDescription(FBoard->Tile(tile));
  }
}

void TBoardDescriber::Announce() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  // A screen reader speaks a description change, which carries its text from
  // Qt 6.8 on, only of the object it follows, and an announcement wherever it
  // is. The board holding the focus is heard through the first; anywhere else
  // it is announced, so each change is spoken once.
  if (!FBoard->hasFocus()) {
    QAccessibleAnnouncementEvent told(FBoard, Told(FBoard, ToldDescription));
    QAccessible::updateAccessibility(&told);
  }
#endif
}
