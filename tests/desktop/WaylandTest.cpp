// The game's windows on a real Wayland compositor, through Qt's own Wayland
// client. Run by run_under_weston.sh, which starts the compositor.
#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "ui/FlatControls.h"
#include "ui/Startup.h"
#include "ui/AboutBox.h"
#include "ui/MainWindow.h"

class WaylandTest : public QObject {
  Q_OBJECT
private slots:
  void init();
  void runsOnTheWaylandPlatform();
  void mainWindowShowsAt575By480();
  void aboutBoxOpensAndClosesAsTheMainWindowsModalChild();
};

void WaylandTest::init() {
  // The game prints nothing on a working desktop.
  QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void WaylandTest::runsOnTheWaylandPlatform() {
  QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
}

void WaylandTest::mainWindowShowsAt575By480() {
  const TQuintaveoWindows windows = StartQuintaveo();
  windows.MainWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(windows.MainWindow.get()));
  QCOMPARE(windows.MainWindow->size(), QSize(575, 480));
  QCOMPARE(windows.MainWindow->windowHandle()->size(), QSize(575, 480));
  QCOMPARE(windows.MainWindow->windowTitle(), QStringLiteral("Velzor Quintaveo"));
}

void WaylandTest::aboutBoxOpensAndClosesAsTheMainWindowsModalChild() {
  const TQuintaveoWindows windows = StartQuintaveo();
  TMainWindow* form = windows.MainWindow.get();
  TAboutBox* box = windows.AboutBox;
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form));

  // Runs inside the box's modal loop: looks at the box, then closes it.
  bool seen = false;
  QTimer poll;
  poll.setInterval(10);
  connect(&poll, &QTimer::timeout, this, [&] {
    if (QApplication::activeModalWidget() != box || !box->windowHandle() || !box->windowHandle()->isExposed())
      return;
    poll.stop();
    seen = true;
    QCOMPARE(box->parentWidget(), form);
    QCOMPARE(box->windowHandle()->transientParent(), form->windowHandle());
    QVERIFY(box->isModal());
    QCOMPARE(box->size(), QSize(242, 143));
    QTest::mouseClick(box->fsBitBtn1, Qt::LeftButton);
  });
  poll.start();
  QTimer giveUp;
  giveUp.setSingleShot(true);
  connect(&giveUp, &QTimer::timeout, box, &QDialog::reject);
  giveUp.start(20000);

  QTest::mouseClick(form->fsBitBtn1, Qt::LeftButton);

  QVERIFY2(seen, "the about box never showed modally");
  QVERIFY(!box->isVisible());
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QVERIFY(form->isVisible());
}

int main(int argc, char* argv[]) {
  const std::unique_ptr<QApplication> app = OpenApplication(argc, argv);
  WaylandTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "WaylandTest.moc"
