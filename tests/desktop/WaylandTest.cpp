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

#include "ui/AboutBox.h"
#include "ui/FlatControls.h"
#include "ui/MainWindow.h"
#include "ui/SliderBoard.h"
#include "ui/Startup.h"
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
  // for a while as the pointer over a title bar would, and waits for it back
  // in the normal state, its client area ASize. Empty when it came back so;
  // otherwise what it came back as. The test function checks the answer, so
  // that a fault stops the test there and not only this helper.
  static QString GrowAndComeBackFault(QWidget* AWindow, Qt::WindowState AState, QSize ASize);
  // Empty when AWindow draws the game's own caption; otherwise what is wrong.
  static QString GameCaptionFault(QWidget* AWindow);
};

QString WaylandTest::GrowAndComeBackFault(QWidget* AWindow, Qt::WindowState AState, QSize ASize) {
  AWindow->setWindowState(AWindow->windowState() | AState);
  // Every repaint commits the surface; a commit at the wrong size in the
  // state the compositor configured ends the connection.
  QElapsedTimer watch;
  watch.start();
  while (watch.elapsed() < 700) {
    AWindow->repaint();
    QTest::qWait(20);
  }
  const auto shown = [AWindow] {
    return QStringLiteral("state %1, window %2x%3, native window %4x%5, client area %6x%7, %8")
        .arg(AWindow->windowState().toInt())
        .arg(AWindow->width())
        .arg(AWindow->height())
        .arg(AWindow->windowHandle()->width())
        .arg(AWindow->windowHandle()->height())
        .arg(ClientArea(AWindow).width())
        .arg(ClientArea(AWindow).height())
        .arg(AWindow->windowHandle()->isExposed() ? QLatin1String("exposed") : QLatin1String("not exposed"));
  };
  if (!QTest::qWaitFor([AWindow] { return AWindow->windowState() == Qt::WindowNoState; }))
    return QStringLiteral("not back in the normal state: ") + shown();
  if (!QTest::qWaitFor([AWindow] { return AWindow->windowHandle()->size() == AWindow->minimumSize(); }))
    return QStringLiteral("the native window did not come back to its size: ") + shown();
  if (AWindow->size() != AWindow->minimumSize() || ClientArea(AWindow).size() != ASize ||
      !AWindow->windowHandle()->isExposed())
    return QStringLiteral("back, but not as it was: ") + shown();
  return {};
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

  const QString formFault = GrowAndComeBackFault(form, state, QSize(575, 480));
  QVERIFY2(formFault.isEmpty(), qPrintable(formFault));

  // The game plays on: a slide, then the about box, grown in its turn and
  // closed with "Fechar".
  const std::string before = form->FBoard->Dump();
  QTest::mouseClick(form->FBoard->Tile(6), Qt::LeftButton);
  QTRY_VERIFY(form->FBoard->Dump() != before);
  QCOMPARE(form->Movimentos->text(), QStringLiteral("1"));

  // Runs inside the box's modal loop, which it closes whatever it found; the
  // test function judges what it found once the loop has returned.
  bool grown = false;
  QString boxFault;
  QTimer::singleShot(0, box, [&] {
    if (!QTest::qWaitFor([box] { return box->windowHandle() && box->windowHandle()->isExposed(); }))
      boxFault = QStringLiteral("the about box was never exposed");
    else
      boxFault = GrowAndComeBackFault(box, state, QSize(242, 143));
    grown = true;
    QTest::mouseClick(box->fsBitBtn1, Qt::LeftButton);
  });
  QTimer giveUp;
  giveUp.setSingleShot(true);
  connect(&giveUp, &QTimer::timeout, box, &QDialog::reject);
  giveUp.start(20000);
  QTest::mouseClick(form->fsBitBtn1, Qt::LeftButton);
  QVERIFY2(grown, "the about box was never grown");
  QVERIFY2(boxFault.isEmpty(), qPrintable(boxFault));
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
  const QString captionFault = GameCaptionFault(windows.MainWindow.get());
  QVERIFY2(captionFault.isEmpty(), qPrintable(captionFault));
}

QString WaylandTest::GameCaptionFault(QWidget* AWindow) {
  // This weston draws no captions, so the window draws the game's own: the
  // title in full above the client area, and no buttons, Qt's title bar
  // (which would draw three) turned off.
  if (CompositorDrawsCaptions())
    return QStringLiteral("the compositor draws captions");
  if (!(AWindow->windowFlags() & Qt::FramelessWindowHint))
    return QStringLiteral("the window asks for the compositor's frame");
  if (AWindow->windowHandle()->frameMargins() != QMargins())
    return QStringLiteral("Qt draws a frame around the window");
  const auto* caption = AWindow->findChild<QWidget*>(QStringLiteral("Caption"), Qt::FindDirectChildrenOnly);
  if (!caption || !caption->isVisible())
    return QStringLiteral("no caption on show");
  const QRect above(0, 0, AWindow->width(), ClientArea(AWindow).top());
  if (caption->geometry() != above)
    return QStringLiteral("caption at %1,%2 %3x%4, not over the client area")
        .arg(caption->x())
        .arg(caption->y())
        .arg(caption->width())
        .arg(caption->height());
  if (!caption->findChildren<QAbstractButton*>().isEmpty())
    return QStringLiteral("the caption has buttons");
  const QAccessibleInterface* told = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(caption));
  if (!told || told->text(QAccessible::Name) != QLatin1String("Velzor Quintaveo"))
    return QStringLiteral("the caption does not tell the title to assistive technology");
  if (caption->fontMetrics().horizontalAdvance(AWindow->windowTitle()) + 8 > caption->width())
    return QStringLiteral("the title does not fit the caption");
  // Every control sits below it.
  for (const QWidget* control : AWindow->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (control != caption && !control->isWindow() && control->isVisible() &&
        !ClientArea(AWindow).contains(control->geometry()))
      return control->objectName() + QStringLiteral(" is not inside the client area");
  return {};
}

void WaylandTest::aboutBoxOpensAndClosesAsTheMainWindowsModalChild() {
  const TQuintaveoWindows windows = StartQuintaveo();
  TMainWindow* form = windows.MainWindow.get();
  TAboutBox* box = windows.AboutBox;
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form));

  // Runs inside the box's modal loop: looks at the box, then closes it.
  bool seen = false;
  QString boxFault;
  QTimer poll;
  poll.setInterval(10);
  connect(&poll, &QTimer::timeout, this, [&] {
    if (QApplication::activeModalWidget() != box || !box->windowHandle() || !box->windowHandle()->isExposed())
      return;
    poll.stop();
    seen = true;
    // Judged by the test function once the modal loop has returned.
    if (box->parentWidget() != form || box->windowHandle()->transientParent() != form->windowHandle())
      boxFault = QStringLiteral("the about box is not the main window's child");
    else if (!box->isModal())
      boxFault = QStringLiteral("the about box is not modal");
    else if (ClientArea(box).size() != QSize(242, 143))
      boxFault = QStringLiteral("the about box's client area is %1x%2")
                     .arg(ClientArea(box).width())
                     .arg(ClientArea(box).height());
    else
      boxFault = GameCaptionFault(box);
    QTest::mouseClick(box->fsBitBtn1, Qt::LeftButton);
  });
  poll.start();
  QTimer giveUp;
  giveUp.setSingleShot(true);
  connect(&giveUp, &QTimer::timeout, box, &QDialog::reject);
  giveUp.start(20000);

  QTest::mouseClick(form->fsBitBtn1, Qt::LeftButton);

  QVERIFY2(seen, "the about box never showed modally");
  QVERIFY2(boxFault.isEmpty(), qPrintable(boxFault));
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
