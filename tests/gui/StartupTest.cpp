#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <memory>

#include "ui/AboutBox.h"
#include "ui/FlatControls.h"
#include "ui/MainWindow.h"
#include "ui/Startup.h"
#include "ui/WaveSound.h"

class StartupTest : public QObject {
  Q_OBJECT
private slots:
  void namesTheGameAndGivesItItsIcon();
  void leavesTheAboutBoxHiddenAsTheMainWindowsChild();
  void qtsOwnTextsAreEuropeanPortuguese();
  void loadsNoLibraryItHasNoUseForYet();
};

void StartupTest::namesTheGameAndGivesItItsIcon() {
  const TQuintaveoWindows windows = StartQuintaveo();
  QCOMPARE(QApplication::applicationName(), QStringLiteral("Velzor Quintaveo"));
  QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Velzor Quintaveo"));
  // The desktop entry's name: docks match the running window to it.
  QCOMPARE(QApplication::desktopFileName(), QStringLiteral("velzor-quintaveo"));
  // Both windows show the committed 32-pixel icon, and only that size.
  const QImage committed = QImage(QStringLiteral(QUINTAVEO_ICON_FILE)).convertToFormat(QImage::Format_ARGB32);
  QCOMPARE(committed.size(), QSize(32, 32));
  for (const QWidget* window :
       {static_cast<const QWidget*>(windows.MainWindow.get()), static_cast<const QWidget*>(windows.AboutBox)}) {
    const QIcon icon = window->windowIcon();
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(32, 32)}));
    QCOMPARE(icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32), committed);
  }
}

void StartupTest::leavesTheAboutBoxHiddenAsTheMainWindowsChild() {
  TQuintaveoWindows windows = StartQuintaveo();
  QVERIFY(windows.AboutBox);
  QCOMPARE(windows.AboutBox->parentWidget(), windows.MainWindow.get());
  QVERIFY(windows.AboutBox->isWindow());
  QVERIFY(!windows.AboutBox->isVisible());
  QVERIFY(!windows.MainWindow->isVisible());
  QPointer<TAboutBox> box = windows.AboutBox;
  windows.MainWindow.reset();
  QVERIFY(box.isNull());
}

void StartupTest::qtsOwnTextsAreEuropeanPortuguese() {
  // Whatever the player's locale, and however often the windows are built.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  StartQuintaveo();
  const TQuintaveoWindows windows = StartQuintaveo();
  // The size box's context menu, as a right click opens it.
  const std::unique_ptr<QMenu> menu(windows.MainWindow->Nivel->lineEdit()->createStandardContextMenu());
  QStringList shown;
  for (const QAction* action : menu->actions())
    shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
  QCOMPARE(shown, (QStringList{"&Desfazer\tCtrl+Z", "&Refazer\tCtrl+Y", "-", "Cor&tar\tCtrl+X", "&Copiar\tCtrl+C",
                               "Co&lar\tCtrl+V", "Apagar", "-", "Seleccionar Tudo\tCtrl+A"}));
  // What a screen reader is given for the controls' actions, which Qt's
  // translation lacks.
  struct Action {
    QObject* Control;
    const char* Name;
    const char* Said;
    const char* Description;
  };
  TMainWindow* form = windows.MainWindow.get();
  const Action actions[] = {
      {form->Baralhar, "Press", "Premir", "Executa a ação"},
      {form->Sair, "SetFocus", "Dar o foco", "Dá o foco ao controlo"},
      {form->Esquema->Item(1), "Toggle", "Alternar", "Alterna o estado"},
      {form->Nivel, "ShowMenu", "Mostrar o menu", "Abre a lista de opções"},
      {form->Nivel, "Press", "Premir", "Abre a lista de opções"},
  };
  for (const Action& action : actions) {
    QAccessibleActionInterface* acts = QAccessible::queryAccessibleInterface(action.Control)->actionInterface();
    QVERIFY(acts);
    QVERIFY2(acts->actionNames().contains(QLatin1String(action.Name)), action.Name);
    QCOMPARE(acts->localizedActionName(QLatin1String(action.Name)), QString::fromUtf8(action.Said));
    QCOMPARE(acts->localizedActionDescription(QLatin1String(action.Name)), QString::fromUtf8(action.Description));
  }
  QLocale::setDefault(QLocale::c());
}

void StartupTest::loadsNoLibraryItHasNoUseForYet() {
  // Off Wayland the game has no use for libwayland; on Wayland Qt's own
  // plugin brings it. libpulse serves the chime, and only the first chime
  // needs it. Linked in, either would cost every X11 start-up its loading.
  const auto loaded = [](const char* ALibrary) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
      qFatal("cannot read /proc/self/maps");
    const QByteArray mapped = maps.readAll();
    if (!mapped.contains("libQt6Widgets")) // the file lists libraries at all
      qFatal("/proc/self/maps lists no libraries");
    return mapped.contains(ALibrary);
  };
  const TQuintaveoWindows windows = StartQuintaveo();
  windows.MainWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(windows.MainWindow.get()));
  QVERIFY2(!loaded("libwayland-client"), "libwayland-client is loaded");
  QVERIFY2(!loaded("libpulse"), "libpulse is loaded before any chime");

  // The first chime asked for brings it, whether or not a server answers.
  windows.MainWindow->w1->Play();
  QVERIFY2(loaded("libpulse.so.0"), "the first chime did not load libpulse");
}

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
