#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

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
  if (IsClass(AClass, TFlatRadioGroup::staticMetaObject) || IsClass(AClass, TSliderBoard::staticMetaObject))
    return new QAccessibleWidget(widget, QAccessible::Grouping);
  // A plain top-level QWidget would otherwise be a "filler".
  if (IsClass(AClass, TMainWindow::staticMetaObject))
    return new QAccessibleWidget(widget, QAccessible::Window);
  if (IsClass(AClass, TUrlControl::staticMetaObject))
    return new TUrlAccessible(static_cast<TUrlControl*>(widget));
  return nullptr;
}

// Sets AText as AWidget's description when it differs; Qt reports the change
// to listeners.
void SetDescription(QWidget* AWidget, const QString& AText) {
  if (AWidget->accessibleDescription() != AText)
    AWidget->setAccessibleDescription(AText);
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

QString BoardDescription(const TBoardModel& ABoard) {
  const auto blank = static_cast<std::size_t>(ABoard.FBlank);
  QString out = QStringLiteral("Movimentos: %1. Vazio: linha %2, coluna %3.")
                    .arg(ABoard.FMoves)
                    .arg(ABoard.FCellRow[blank] + 1)
                    .arg(ABoard.FCellCol[blank] + 1);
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
  FBoard->setAccessibleName(QStringLiteral("Tabuleiro"));
  Refresh();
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

void TBoardDescriber::Refresh() {
  for (std::int32_t p = 0; p < FBoard->CellCount(); ++p) {
    const int tile = FBoard->FCells[static_cast<std::size_t>(p)];
    if (tile > 0)
      SetDescription(FBoard->Tile(tile), TileDescription(*FBoard, p));
  }
  const QString board = BoardDescription(*FBoard);
  if (FBoard->accessibleDescription() == board)
    return;
  FBoard->setAccessibleDescription(board);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  // A screen reader speaks a description change, which carries its text from
  // Qt 6.8 on, only of the object it follows, and an announcement wherever it
  // is. The board holding the focus is heard through the first; anywhere else
  // it is announced, so each change is spoken once.
  if (!FBoard->hasFocus()) {
    QAccessibleAnnouncementEvent told(FBoard, board);
    QAccessible::updateAccessibility(&told);
  }
#endif
}
