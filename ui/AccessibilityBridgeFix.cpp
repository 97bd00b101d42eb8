#include "ui/AccessibilityBridgeFix.h"

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include "ui/SliderBoard.h"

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

namespace {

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

// Set on a board once it has been reported shown.
const char* const ShownProperty = "quintaveoBoardShown";

// A new board names its tiles as it makes them and shows them before itself,
// and Qt 6.4 reports each: two events per tile, about 200 for a 10 x 10 board,
// each telling of an object no listener has met yet, and Orca 43 drops events
// once 100 wait. A listener meets the tiles through the board, shown last,
// and reads their names and states then, so these are held back; once the
// board has shown, its tiles' events go on as any other.
bool IsTileEventBeforeItsBoard(QAccessibleEvent* AEvent) {
  if (AEvent->type() != QAccessible::NameChanged && AEvent->type() != QAccessible::ObjectShow)
    return false;
  auto* tile = qobject_cast<TTilePanel*>(AEvent->object());
  QWidget* board = tile ? tile->parentWidget() : nullptr;
  return board && !board->property(ShownProperty).toBool();
}

// Called by Qt, while assistive technology listens, for every event it reports.
void ReportEvent(QAccessibleEvent* AEvent) {
  if (AEvent->type() == QAccessible::DescriptionChanged && SendDescriptionChange(AEvent))
    return;
  if (IsTileEventBeforeItsBoard(AEvent))
    return;
  if (AEvent->type() == QAccessible::ObjectShow && qobject_cast<TSliderBoard*>(AEvent->object()))
    AEvent->object()->setProperty(ShownProperty, true);
  // Qt hands an event to its bridge when no handler is installed.
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(AEvent);
  QAccessible::installUpdateHandler(ReportEvent);
}

} // namespace

void InstallBridgeFix() {
  qDBusRegisterMetaType<TSpiReference>();
  QAccessible::installUpdateHandler(ReportEvent);
}
#endif
