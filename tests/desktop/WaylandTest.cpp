// The game's windows on a real Wayland compositor, through Qt's own Wayland
// client. Run by run_under_weston.py, which starts the compositor.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "ui/FlatControls.h"
#include "ui/SliderBoard.h"
#include "ui/Startup.h"
#include "ui/AboutBox.h"
#include "ui/MainWindow.h"
#include "ui/WindowFrame.h"

class WaylandTest : public QObject {
  Q_OBJECT
private slots:
  void init();
  void runsOnTheWaylandPlatform();
  void mainWindowShowsAt575By480();
  void aboutBoxOpensAndClosesAsTheMainWindowsModalChild();
  void windowsKeepTheirSizeWhenMaximisedOrFullScreen_data();
  void windowsKeepTheirSizeWhenMaximisedOrFullScreen();

private:
  // Asks for AState on AWindow as a caption button does, keeps repainting it
  // for a while as the pointer over a title bar would, and expects it back in
  // the normal state, its client area ASize.
  static void GrowAndExpectBack(QWidget* AWindow, Qt::WindowState AState, QSize ASize);
  static void ExpectGameCaption(QWidget* AWindow);
};

void WaylandTest::GrowAndExpectBack(QWidget* AWindow, Qt::WindowState AState, QSize ASize) {
  AWindow->setWindowState(AWindow->windowState() | AState);
  // Every repaint commits the surface; a commit at the wrong size in the
  // state the compositor configured ends the connection.
  QElapsedTimer watch;
  watch.start();
  while (watch.elapsed() < 700) {
    AWindow->repaint();
    QTest::qWait(20);
  }
  QTRY_COMPARE(AWindow->windowState(), Qt::WindowNoState);
  QTRY_COMPARE(AWindow->windowHandle()->size(), AWindow->minimumSize());
  QCOMPARE(AWindow->size(), AWindow->minimumSize());
  QCOMPARE(ClientArea(AWindow).size(), ASize);
  QVERIFY(AWindow->windowHandle()->isExposed());
}

void WaylandTest::windowsKeepTheirSizeWhenMaximisedOrFullScreen_data() {
  QTest::addColumn<Qt::WindowState>("state");
  QTest::newRow("maximised") << Qt::WindowMaximized;
  QTest::newRow("full screen") << Qt::WindowFullScreen;
}

void WaylandTest::windowsKeepTheirSizeWhenMaximisedOrFullScreen() {
  QFETCH(Qt::WindowState, state);
  const TQuintaveoWindows windows = StartQuintaveo();
  TMainWindow* form = windows.MainWindow.get();
  TAboutBox* box = windows.AboutBox;
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form));

  GrowAndExpectBack(form, state, QSize(575, 480));

  // The game plays on: a slide, then the about box, grown in its turn and
  // closed with "Fechar".
  const std::string before = form->FBoard->Dump();
  QTest::mouseClick(form->FBoard->Tile(6), Qt::LeftButton);
  QTRY_VERIFY(form->FBoard->Dump() != before);
  QCOMPARE(form->Movimentos->text(), QStringLiteral("1"));

  bool grown = false;
  QTimer::singleShot(0, box, [&] {
    QTRY_VERIFY(box->windowHandle() && box->windowHandle()->isExposed());
    GrowAndExpectBack(box, state, QSize(242, 143));
    grown = true;
    QTest::mouseClick(box->fsBitBtn1, Qt::LeftButton);
  });
  QTimer giveUp;
  giveUp.setSingleShot(true);
  connect(&giveUp, &QTimer::timeout, box, &QDialog::reject);
  giveUp.start(20000);
  QTest::mouseClick(form->fsBitBtn1, Qt::LeftButton);
  QVERIFY2(grown, "the about box was never grown");
  QVERIFY(!box->isVisible());

  // And "Sair" leaves.
  QTest::mouseClick(form->Sair, Qt::LeftButton);
  QVERIFY(!form->isVisible());
}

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
  QCOMPARE(ClientArea(windows.MainWindow.get()).size(), QSize(575, 480));
  QCOMPARE(windows.MainWindow->windowHandle()->size(), windows.MainWindow->size());
  QCOMPARE(windows.MainWindow->windowTitle(), QStringLiteral("Velzor Quintaveo"));
  ExpectGameCaption(windows.MainWindow.get());
}

void WaylandTest::ExpectGameCaption(QWidget* AWindow) {
  // This weston draws no captions, so the window draws the game's own: the
  // title in full above the client area, and no buttons, Qt's title bar
  // (which would draw three) turned off.
  QVERIFY(!CompositorDrawsCaptions());
  QVERIFY(AWindow->windowFlags() & Qt::FramelessWindowHint);
  QCOMPARE(AWindow->windowHandle()->frameMargins(), QMargins());
  const auto* caption = AWindow->findChild<QWidget*>(QStringLiteral("Caption"), Qt::FindDirectChildrenOnly);
  QVERIFY(caption);
  QVERIFY(caption->isVisible());
  QCOMPARE(caption->geometry(), QRect(0, 0, AWindow->width(), ClientArea(AWindow).top()));
  QVERIFY(caption->findChildren<QAbstractButton*>().isEmpty());
  const QAccessibleInterface* told = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(caption));
  QVERIFY(told);
  QCOMPARE(told->text(QAccessible::Name), QStringLiteral("Velzor Quintaveo"));
  QVERIFY2(caption->fontMetrics().horizontalAdvance(AWindow->windowTitle()) + 8 <= caption->width(),
           "the title does not fit the caption");
  // Every control sits below it.
  for (const QWidget* control : AWindow->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (control != caption && !control->isWindow() && control->isVisible())
      QVERIFY2(ClientArea(AWindow).contains(control->geometry()), qPrintable(control->objectName()));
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
    QCOMPARE(ClientArea(box).size(), QSize(242, 143));
    ExpectGameCaption(box);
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
