#include <QApplication>
#include <QIcon>
#include <QTest>

#include "ui/Startup.h"
#include "ui/AboutBox.h"
#include "ui/MainWindow.h"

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
  QCOMPARE(windows.MainWindow->windowIcon().cacheKey(), icon.cacheKey());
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

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
