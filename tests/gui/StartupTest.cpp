#include <QApplication>
#include <QIcon>
#include <QTest>

#include "ui/Startup.h"
#include "ui/Unit3.h"
#include "ui/uQuintaveo.h"

class StartupTest : public QObject {
  Q_OBJECT
private slots:
  void namesTheGameAndGivesItItsIcon();
  void leavesTheAboutBoxHiddenAsTheMainWindowsChild();
};

void StartupTest::namesTheGameAndGivesItItsIcon() {
  const TQuintaveoWindows windows = StartQuintaveo();
  QCOMPARE(QApplication::applicationName(), QStringLiteral("Velzor Quintaveo"));
  QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Velzor Quintaveo"));
  // The desktop entry's name: docks match the running window to it.
  QCOMPARE(QApplication::desktopFileName(), QStringLiteral("velzor-quintaveo"));
  const QIcon icon = QApplication::windowIcon();
  QVERIFY(!icon.isNull());
  QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(32, 32)}));
  QCOMPARE(windows.Form1->windowIcon().cacheKey(), icon.cacheKey());
}

void StartupTest::leavesTheAboutBoxHiddenAsTheMainWindowsChild() {
  TQuintaveoWindows windows = StartQuintaveo();
  QVERIFY(windows.Vo);
  QCOMPARE(windows.Vo->parentWidget(), windows.Form1.get());
  QVERIFY(windows.Vo->isWindow());
  QVERIFY(!windows.Vo->isVisible());
  QVERIFY(!windows.Form1->isVisible());
  QPointer<TVo> box = windows.Vo;
  windows.Form1.reset();
  QVERIFY(box.isNull());
}

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
