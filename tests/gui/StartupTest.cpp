#include <QApplication>
#include <QIcon>
#include <QImage>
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
  // Both windows show the committed 32-pixel icon, and only that size.
  const QImage committed = QImage(QStringLiteral(QUINTAVEO_ICON_FILE)).convertToFormat(QImage::Format_ARGB32);
  QCOMPARE(committed.size(), QSize(32, 32));
  for (const QWidget* window : {static_cast<const QWidget*>(windows.MainWindow.get()),
                                static_cast<const QWidget*>(windows.AboutBox)}) {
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

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
