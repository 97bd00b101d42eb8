#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QSet>
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#endif

#include "ui/AboutInfo.h"
#include "ui/FlatControls.h"
#include "ui/MainWindow.h"
#include "ui/SliderBoard.h"
#include "ui/UrlControls.h"

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// An AT-SPI object reference: the bus name of its application and its path.
struct TSpiReference {
  QString Service;
  QDBusObjectPath Path;
};
Q_DECLARE_METATYPE(TSpiReference)

QDBusArgument& operator<<(QDBusArgument& AOut, const TSpiReference& AReference) {
  AOut.beginStructure();
  AOut << AReference.Service << AReference.Path;
  AOut.endStructure();
  return AOut;
}

const QDBusArgument& operator>>(const QDBusArgument& AIn, TSpiReference& AReference) {
  AIn.beginStructure();
  AIn >> AReference.Service >> AReference.Path;
  AIn.endStructure();
  return AIn;
}
#endif

namespace {

// A link of the about box: a link role, and a Press action that opens the
// address through the same call as a click.
class TUrlAccessible : public QAccessibleWidget {
public:
  explicit TUrlAccessible(TUrlControl* AControl) : QAccessibleWidget(AControl, QAccessible::Link) {}

  QString text(QAccessible::Text AText) const override {
    QString out = QAccessibleWidget::text(AText);
    if (AText == QAccessible::Name && out.isEmpty()) {
      // The mail link reads as the address it shows; the logo, which shows no
      // text, as the maker's name and what it opens.
      out = Control()->text();
      if (out.isEmpty() && Control()->Address() == MakerWebAddress)
        out = QStringLiteral("Velzor \u2014 p\u00E1gina web");
    }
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

// Names, descriptions and relations of a main window's controls, the focus ring
// on the scheme group, and every board the window puts on show from now on.
void DescribeMainWindow(TMainWindow* AForm) {
  AForm->Esquema->setAccessibleName(QStringLiteral("Esquema"));
  // Qt's combo box gives a listener no name on Linux; the description is read.
  AForm->Nivel->setAccessibleDescription(QStringLiteral("Tamanho do tabuleiro"));
  AForm->fsBitBtn1->setAccessibleDescription(QStringLiteral("Sobre o jogo"));
  // "Movimentos:" labels the count: the relation a listener follows.
  AForm->fsLabel1->setBuddy(AForm->Movimentos);
  new TFocusRing(AForm->Esquema);
  if (AForm->FBoard)
    DescribeBoard(AForm->FBoard);
  QObject::connect(AForm, &TMainWindow::BoardCreated, AForm, &DescribeBoard);
}

// Finds each main window as it is first shown, when it is complete and before
// a listener can see it.
class TWindowWatcher : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::Show)
      if (auto* form = qobject_cast<TMainWindow*>(AWatched); form && !FDescribed.contains(form)) {
        FDescribed.insert(form);
        // Forgotten with the window, so that a new one at the same address is
        // described again.
        connect(form, &QObject::destroyed, this, [this, form] { FDescribed.remove(form); });
        DescribeMainWindow(form);
      }
    return QObject::eventFilter(AWatched, AEvent);
  }

private:
  QSet<QObject*> FDescribed;
};

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Qt 6.4's AT-SPI bridge reports a new description with a reference to the
// object where AT-SPI expects the new text, and a screen reader that speaks
// what the event carries says nothing (Orca logs "bad content"); the bridge of
// 6.8 sends the text. Before 6.8 such changes are sent here instead, as the
// bridge would send them with the text: on the bridge's own connection, from
// the object's own path. Qt's own event is not sent, so a version between that
// already sends the text still reports each change once. Every other event
// goes on to the bridge unchanged.

const QString SpiObjectPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString SpiRoot = SpiObjectPrefix + QStringLiteral("root");

// Sends AEvent's new description as AT-SPI's PropertyChange signal. False when
// there is nothing to send it on or no valid object to send it for.
bool SendDescriptionChange(QAccessibleEvent* AEvent) {
  QDBusConnection bus(QStringLiteral("a11y")); // the connection the bridge opened
  QAccessibleInterface* iface = AEvent->accessibleInterface();
  if (!bus.isConnected() || !iface || !iface->isValid())
    return false;
  const QString path = iface->role() == QAccessible::Application
                           ? SpiRoot
                           : SpiObjectPrefix + QString::number(QAccessible::uniqueId(iface));
  QDBusMessage signal =
      QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
  signal << QStringLiteral("accessible-description") << 0 << 0
         << QVariant::fromValue(QDBusVariant(iface->text(QAccessible::Description)))
         << QVariant::fromValue(TSpiReference{bus.baseService(), QDBusObjectPath(SpiRoot)});
  return bus.send(signal);
}

// Called by Qt, while assistive technology listens, for every event it reports.
void ReportEvent(QAccessibleEvent* AEvent) {
  if (AEvent->type() == QAccessible::DescriptionChanged && SendDescriptionChange(AEvent))
    return;
  // Qt hands an event to its bridge when no handler is installed.
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(AEvent);
  QAccessible::installUpdateHandler(ReportEvent);
}
#endif

} // namespace

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(GameWidgetFactory);
    qApp->installEventFilter(new TWindowWatcher(qApp));
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    qDBusRegisterMetaType<TSpiReference>();
    QAccessible::installUpdateHandler(ReportEvent);
#endif
    return true;
  }();
  (void)installed;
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

TFocusRing::TFocusRing(QWidget* AWidget) : QFocusFrame(AWidget), FTarget(AWidget) {
  setObjectName(AWidget->objectName() + QStringLiteral("FocusRing"));
  setGeometry(AWidget->rect());
  setVisible(AWidget->hasFocus());
  AWidget->installEventFilter(this);
}

bool TFocusRing::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == FTarget) {
    switch (AEvent->type()) {
    case QEvent::FocusIn:
      setGeometry(FTarget->rect());
      raise(); // above children added since
      show();
      break;
    case QEvent::FocusOut:
      hide();
      break;
    case QEvent::Resize:
      setGeometry(FTarget->rect());
      break;
    default:
      break;
    }
  }
  return QFocusFrame::eventFilter(AWatched, AEvent);
}

void TFocusRing::paintEvent(QPaintEvent*) {
  // The controls' own mark, so that the board and the scheme group show the
  // focus as the buttons and the size box do.
  QPainter p(this);
  DrawFocusRing(p, rect(), palette().color(QPalette::WindowText));
}
