#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>

#include "GuiTestSupport.h"
#include "ui/AboutBox.h"
#include "ui/FlatControls.h"
#include "ui/MainWindow.h"
#include "ui/Startup.h"
#include "ui/UrlControls.h"

namespace {

const QColor Silver(192, 192, 192);

// What the player sees of the box, for comparing one showing with another.
QStringList BoxContent(const TAboutBox& ABox) {
  QStringList out{ABox.windowTitle(), QString::number(ABox.width()) + 'x' + QString::number(ABox.height())};
  for (const QLabel* label : ABox.findChildren<QLabel*>()) {
    const auto* link = qobject_cast<const TUrlControl*>(label);
    out << QStringLiteral("%1 %2,%3 %4x%5 '%6' %7 %8")
               .arg(label->objectName())
               .arg(label->x())
               .arg(label->y())
               .arg(label->width())
               .arg(label->height())
               .arg(label->text(), link ? link->Address() : QString())
               .arg(label->pixmap().cacheKey());
  }
  out << ABox.fsBitBtn1->text() + ' ' + QVariant(ABox.fsBitBtn1->geometry()).toString();
  return out;
}

} // namespace

class AboutBoxTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void cleanup();

  void componentsSitWhereTheLayoutPutsThem_data();
  void componentsSitWhereTheLayoutPutsThem();
  void boxIsAFixedSilverWindowWithoutCaptionButtons();
  void logoShowsOnSilverWithItsWhiteSeeThrough();
  void aboutButtonShowsTheBoxModallyWithFecharFocused();
  void waysOutEndTheShowingRejected_data();
  void waysOutEndTheShowingRejected();
  void reopeningShowsTheSameBoxAndLeavesTheGameAlone();
  void linkGesturesOpenTheAddressOnlyOnAClick_data();
  void linkGesturesOpenTheAddressOnlyOnAClick();
  void firstShowingIsScreenCentredAndLaterOnesWhereItWasLeft();
  void boxPutAwayByTheDesktopComesBackWhenTheGameIsFocused_data();
  void boxPutAwayByTheDesktopComesBackWhenTheGameIsFocused();

private:
  // Clicks the main window's about button and runs AInside once the box's modal loop
  // runs. Whatever AInside does, the box is closed before this returns. A check
  // that fails in AInside ends only AInside: the caller stops on
  // QTest::currentTestFailed() once the box is closed. AOpen replaces the click
  // when given.
  void WhileShown(const std::function<void()>& AInside, const std::function<void()>& AOpen = {});
  // AAt inside AControl, in the box's coordinates: where a gesture sent
  // through the box's window lands on that control.
  QPoint InBox(const QWidget* AControl, QPoint AAt) const { return AControl->mapTo(FBox.data(), AAt); }
  // The checks of componentsSitWhereTheLayoutPutsThem for one control, on the
  // shown box.
  void CheckComponent(const QString& name, const QRect& place, const QString& text, const QString& address, bool link);

  UrlCatcher FCatcher;
  std::unique_ptr<TMainWindow> FForm;
  QPointer<TAboutBox> FBox;
  QTimer FWatchdog;
  bool FWatchdogFired = false;
};

void AboutBoxTest::initTestCase() {
  // A stuck modal loop fails the test instead of hanging the run.
  FWatchdog.setSingleShot(true);
  FWatchdog.setInterval(30000);
  connect(&FWatchdog, &QTimer::timeout, this, [this] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      FWatchdogFired = true;
      modal->close();
    }
  });
}

void AboutBoxTest::init() {
  TQuintaveoWindows windows = StartQuintaveo();
  FForm = std::move(windows.MainWindow);
  FBox = windows.AboutBox;
  QVERIFY(ShowActive(FForm.get()));
  FCatcher.Opened.clear();
  FWatchdogFired = false;
  FWatchdog.start();
}

void AboutBoxTest::cleanup() {
  FWatchdog.stop();
  FForm.reset();
  QVERIFY(FBox.isNull()); // goes with the main window
  QVERIFY2(!FWatchdogFired, "the about box's modal loop had to be broken off");
}

void AboutBoxTest::WhileShown(const std::function<void()>& AInside, const std::function<void()>& AOpen) {
  bool ran = false;
  QTimer poll;
  poll.setInterval(5);
  connect(&poll, &QTimer::timeout, this, [&] {
    if (!FBox || !FBox->isVisible() || ran)
      return;
    ran = true;
    poll.stop();
    AInside();
    if (FBox && FBox->isVisible())
      FBox->reject();
  });
  poll.start();
  if (AOpen)
    AOpen();
  else
    QTest::mouseClick(FForm->fsBitBtn1, Qt::LeftButton);
  poll.stop();
  QVERIFY2(ran, "the about button did not show the box");
  QVERIFY2(FBox, "closing destroyed the box");
  QVERIFY(!FBox->isVisible());
}

void AboutBoxTest::componentsSitWhereTheLayoutPutsThem_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("place");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("address");
  QTest::addColumn<bool>("link");

  // The maker's details as written, so a slip in the shipped ones shows. The
  // web address is also the homepage the package's metadata names.
  QTest::newRow("logo") << "URLImage1" << QRect(76, 17, 90, 23) << QString() << "https://velzor.example/" << true;
  QTest::newRow("copyright") << "fsLabel1" << QRect(35, 50, 172, 13)
                             << QStringLiteral("Copyright \u00A9 2026 Velzor, Lda.") << QString() << false;
  // Sized to its text: the width and height come from the face in use.
  QTest::newRow("mail") << "URLLabel1" << QRect(69, 70, 104, 14) << "geral@velzor.example"
                        << "mailto:geral@velzor.example" << true;
  QTest::newRow("close button") << "fsBitBtn1" << QRect(83, 101, 75, 25) << QStringLiteral("Fechar") << QString()
                                << false;
}

void AboutBoxTest::componentsSitWhereTheLayoutPutsThem() {
  QFETCH(QString, name);
  QFETCH(QRect, place);
  QFETCH(QString, text);
  QFETCH(QString, address);
  QFETCH(bool, link);

  QVERIFY(!FBox->isVisible()); // made hidden, shown only on request
  QCOMPARE(FBox->objectName(), QStringLiteral("Vo"));
  // As the player sees it: what depends on the face is settled as the box is
  // first shown.
  WhileShown([&] { CheckComponent(name, place, text, address, link); });
}

void AboutBoxTest::CheckComponent(const QString& name, const QRect& place, const QString& text, const QString& address,
                                  bool link) {
  auto* control = FBox->findChild<QWidget*>(name);
  QVERIFY2(control, qPrintable(name));
  QCOMPARE(control->parentWidget(), FBox.data());
  QVERIFY(QRect(QPoint(0, 0), FBox->size()).contains(control->geometry()));

  if (name == QLatin1String("URLLabel1")) {
    auto* mail = qobject_cast<TUrlLabel*>(control);
    QVERIFY(mail);
    QCOMPARE(mail->font().family(), QStringLiteral("Arial"));
    QCOMPARE(mail->font().pixelSize(), 11);
    QVERIFY(mail->font().bold());
    QVERIFY(mail->font().underline());
    QCOMPARE(mail->palette().color(QPalette::WindowText), FlatGrey);
    QVERIFY(!mail->autoFillBackground());
    QCOMPARE(mail->size(), QFontMetrics(mail->font()).size(Qt::TextSingleLine, text));
    QCOMPARE(mail->y(), place.y());
    // On the laid-out centre line, as near as whole pixels allow: sized to its
    // text in whatever face "Arial" resolves to, the label may differ from its
    // slot by an odd number of pixels and then sits half a pixel off. Twice
    // the centres, so that the half pixel stays whole.
    const int offCentre = (2 * mail->x() + mail->width()) - (2 * place.x() + place.width());
    QVERIFY2(qAbs(offCentre) <= 1, qPrintable(QStringLiteral("the mail link's centre is %1 px off its slot's, at %2 "
                                                             "wide in its slot of %3")
                                                  .arg(offCentre / 2.0)
                                                  .arg(mail->width())
                                                  .arg(place.width())));
  } else if (name == QLatin1String("fsLabel1")) {
    // It keeps its place and may only grow to fit a wider fallback face, by
    // an even number of pixels, so that its centre stays exactly where it was.
    QCOMPARE(control->geometry().center(), place.center());
    QCOMPARE(control->y(), place.y());
    QVERIFY(control->width() >= place.width() && control->height() >= place.height());
  } else {
    QCOMPARE(control->geometry(), place);
  }

  if (name == QLatin1String("fsLabel1")) {
    auto* copyright = qobject_cast<TFlatLabel*>(control);
    QVERIFY(copyright);
    const QFontMetrics metrics(copyright->font());
    QVERIFY2(metrics.horizontalAdvance(text) <= copyright->width(), "the copyright line is clipped");
    QVERIFY(metrics.height() <= copyright->height());
    QCOMPARE(copyright->palette().color(QPalette::WindowText), FlatGrey);
  }
  if (name == QLatin1String("URLImage1")) {
    auto* logo = qobject_cast<TUrlImage*>(control);
    QVERIFY(logo);
    QCOMPARE(logo->pixmap().size(), QImage(QStringLiteral(":/images/logo.gif")).size());
    QCOMPARE(logo->size(), logo->pixmap().size());
  }
  if (name == QLatin1String("fsBitBtn1"))
    QVERIFY(qobject_cast<TFlatButton*>(control));
  if (name == QLatin1String("fsLabel1") || name == QLatin1String("fsBitBtn1")) {
    QCOMPARE(control->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(control->font().pixelSize(), 11);
  }

  if (!text.isEmpty())
    QCOMPARE(control->property("text").toString(), text);
  if (link) {
    auto* url = qobject_cast<TUrlControl*>(control);
    QVERIFY(url);
    QCOMPARE(url->Address(), address);
    QCOMPARE(control->cursor().shape(), Qt::PointingHandCursor);
  }
  // The close button is the only control that takes the focus.
  QCOMPARE(control->focusPolicy() != Qt::NoFocus, name == QLatin1String("fsBitBtn1"));
}

void AboutBoxTest::boxIsAFixedSilverWindowWithoutCaptionButtons() {
  QCOMPARE(FBox->windowTitle(), QStringLiteral("Velzor Quintaveo"));
  QCOMPARE(FBox->size(), QSize(242, 143));
  QCOMPARE(FBox->minimumSize(), FBox->maximumSize());
  QVERIFY(FBox->isWindow());
  const Qt::WindowFlags flags = FBox->windowFlags();
  QVERIFY(flags & Qt::WindowTitleHint);
  QVERIFY(flags & Qt::CustomizeWindowHint);
  QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                     Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint)));
  WhileShown([this] {
    QCOMPARE(FBox->palette().color(QPalette::Window), Silver);
    // The style sheet must not paint over the silver.
    const QImage shot = FBox->grab().toImage();
    for (QPoint at : {QPoint(2, 2), QPoint(239, 140), QPoint(20, 90)})
      QCOMPARE(shot.pixelColor(at), Silver);
  });
}

void AboutBoxTest::logoShowsOnSilverWithItsWhiteSeeThrough() {
  const QImage logo = QImage(QStringLiteral(":/images/logo.gif")).convertToFormat(QImage::Format_ARGB32);
  QVERIFY(!logo.isNull());
  QPoint white(-1, -1);
  QPoint darkest(-1, -1);
  for (int y = 0; y < logo.height(); ++y)
    for (int x = 0; x < logo.width(); ++x) {
      const QColor c = logo.pixelColor(x, y);
      if (white.x() < 0 && (c.alpha() == 0 || c.rgb() == qRgb(255, 255, 255)))
        white = {x, y};
      if (c.alpha() == 255 && c.rgb() != qRgb(255, 255, 255) &&
          (darkest.x() < 0 || c.lightness() < logo.pixelColor(darkest).lightness()))
        darkest = {x, y};
    }
  QVERIFY2(white.x() >= 0, "the logo has no white background to see through");
  QVERIFY2(darkest.x() >= 0, "the logo has no lettering");

  WhileShown([&] {
    const QImage shot = FBox->grab().toImage();
    QCOMPARE(shot.pixelColor(InBox(FBox->URLImage1, white)), Silver);
    QCOMPARE(shot.pixelColor(InBox(FBox->URLImage1, darkest)), logo.pixelColor(darkest));
  });
}

void AboutBoxTest::aboutButtonShowsTheBoxModallyWithFecharFocused() {
  const std::string before = FForm->FBoard->Dump();
  QSignalSpy finished(FBox.data(), &QDialog::finished);
  WhileShown([&] {
    QCOMPARE(QApplication::activeModalWidget(), FBox.data());
    QVERIFY(FBox->isModal());
    QTRY_COMPARE(QApplication::focusWidget(), FBox->fsBitBtn1);
    // Tab has nowhere else to go.
    QTest::keyClick(FBox->windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), FBox->fsBitBtn1);
    // The main window takes no input meanwhile: a click on "Baralhar" is lost.
    QTest::mouseClick(FForm->windowHandle(), Qt::LeftButton, {}, FForm->Baralhar->geometry().center());
    QCOMPARE(FForm->FBoard->Dump(), before);
    QVERIFY(FBox->isVisible());
    QTest::mouseClick(FBox->windowHandle(), Qt::LeftButton, {}, InBox(FBox->fsBitBtn1, {10, 10}));
  });
  if (QTest::currentTestFailed())
    return;                      // a check inside the box failed, and the box is closed
  QCOMPARE(finished.count(), 1); // closed by "Fechar", not by the safety net
}

void AboutBoxTest::waysOutEndTheShowingRejected_data() {
  QTest::addColumn<QString>("way");
  QTest::addColumn<bool>("closes");

  QTest::newRow("Fechar clicked") << "click" << true;
  QTest::newRow("Space on Fechar") << "space" << true;
  QTest::newRow("Enter on Fechar") << "enter" << true;
  QTest::newRow("keypad Enter on Fechar") << "keypad enter" << true;
  QTest::newRow("close request from the window system") << "window close" << true;
  QTest::newRow("close()") << "close" << true;
  QTest::newRow("Escape") << "escape" << false;
  QTest::newRow("Escape sent to the box itself") << "escape to box" << false;
}

void AboutBoxTest::waysOutEndTheShowingRejected() {
  QFETCH(QString, way);
  QFETCH(bool, closes);

  QSignalSpy finished(FBox.data(), &QDialog::finished);
  bool stayedOpen = false;
  WhileShown([&] {
    QTRY_COMPARE(QApplication::focusWidget(), FBox->fsBitBtn1);
    QWindow* window = FBox->windowHandle();
    if (way == "click")
      QTest::mouseClick(window, Qt::LeftButton, {}, InBox(FBox->fsBitBtn1, {37, 12}));
    else if (way == "space")
      QTest::keyClick(window, Qt::Key_Space);
    else if (way == "enter")
      QTest::keyClick(window, Qt::Key_Return);
    else if (way == "keypad enter")
      QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
    else if (way == "window close")
      window->close();
    else if (way == "close")
      FBox->close();
    else if (way == "escape")
      QTest::keyClick(window, Qt::Key_Escape);
    else if (way == "escape to box")
      QTest::keyClick(FBox.data(), Qt::Key_Escape);
    // Whatever the gesture set going has run.
    QVERIFY(QueueDrained());
    stayedOpen = FBox->isVisible();
    QCOMPARE(finished.count(), closes ? 1 : 0);
    if (!closes) {
      QVERIFY(FBox->isVisible());
      QCOMPARE(QApplication::focusWidget(), FBox->fsBitBtn1);
      QTest::mouseClick(window, Qt::LeftButton, {}, InBox(FBox->fsBitBtn1, {37, 12}));
    }
  });
  if (QTest::currentTestFailed())
    return; // a check inside the box failed, and the box is closed
  QCOMPARE(stayedOpen, !closes);
  QCOMPARE(finished.count(), 1);
  QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
  QCOMPARE(FBox->result(), int(QDialog::Rejected));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(FBox); // hidden, never destroyed
}

void AboutBoxTest::reopeningShowsTheSameBoxAndLeavesTheGameAlone() {
  // A game in progress: shuffled and one tile slid.
  QTest::mouseClick(FForm->Baralhar, Qt::LeftButton);
  TSliderBoard* board = FForm->FBoard;
  std::int32_t movable = -1;
  for (std::int32_t p = 0; p < board->CellCount() && movable < 0; ++p)
    if (board->CanSlide(p))
      movable = p;
  QVERIFY(movable >= 0);
  QTest::mouseClick(board->Tile(board->FCells[static_cast<std::size_t>(movable)]), Qt::LeftButton);
  QTRY_VERIFY(!board->Busy());
  QCOMPARE(FForm->Movimentos->text(), QStringLiteral("1"));
  const std::string arrangement = board->Dump();
  QStringList firstSight;

  for (int showing = 1; showing <= 3; ++showing) {
    QSignalSpy finished(FBox.data(), &QDialog::finished);
    WhileShown(
        [&] {
          if (showing == 1)
            firstSight = BoxContent(*FBox);
          QCOMPARE(BoxContent(*FBox), firstSight);
          QTRY_COMPARE(QApplication::focusWidget(), FBox->fsBitBtn1);
          if (showing == 2)
            FBox->windowHandle()->close();
          else
            QTest::mouseClick(FBox->windowHandle(), Qt::LeftButton, {}, InBox(FBox->fsBitBtn1, {37, 12}));
        },
        // The last time by Space on the about button, which only works if the
        // focus really came back to it.
        showing == 3 ? std::function<void()>([&] { QTest::keyClick(FForm->windowHandle(), Qt::Key_Space); })
                     : std::function<void()>());
    if (QTest::currentTestFailed())
      return; // a check inside the box failed, and the box is closed
    QCOMPARE(finished.count(), 1);
    QTRY_COMPARE(QApplication::focusWidget(), FForm->fsBitBtn1);
    QCOMPARE(FForm->FBoard, board);
    QCOMPARE(board->Dump(), arrangement);
    QCOMPARE(board->FMoves, 1);
    QCOMPARE(FForm->Movimentos->text(), QStringLiteral("1"));
  }
  QCOMPARE(FCatcher.Opened, QList<QUrl>());
}

void AboutBoxTest::linkGesturesOpenTheAddressOnlyOnAClick_data() {
  QTest::addColumn<QString>("link");
  QTest::addColumn<QString>("gesture");
  QTest::addColumn<int>("opens");

  for (const char* link : {"URLImage1", "URLLabel1"}) {
    const QString name = QString::fromLatin1(link);
    QTest::addRow("%s click", link) << name << "click" << 1;
    QTest::addRow("%s double-click", link) << name << "double" << 1;
    QTest::addRow("%s two clicks", link) << name << "twice" << 2;
    QTest::addRow("%s right click", link) << name << "right" << 0;
    QTest::addRow("%s middle click", link) << name << "middle" << 0;
    QTest::addRow("%s released outside", link) << name << "drag out" << 0;
  }
}

void AboutBoxTest::linkGesturesOpenTheAddressOnlyOnAClick() {
  QFETCH(QString, link);
  QFETCH(QString, gesture);
  QFETCH(int, opens);

  auto* control = FBox->findChild<TUrlControl*>(link);
  QVERIFY(control);
  QSignalSpy finished(FBox.data(), &QDialog::finished);
  WhileShown([&] {
    QTRY_COMPARE(QApplication::focusWidget(), FBox->fsBitBtn1);
    QWindow* window = FBox->windowHandle();
    const QPoint inside = InBox(control, control->rect().center());
    if (gesture == "click")
      QTest::mouseClick(window, Qt::LeftButton, {}, inside);
    else if (gesture == "double")
      QTest::mouseDClick(window, Qt::LeftButton, {}, inside);
    else if (gesture == "twice") {
      QTest::mouseClick(window, Qt::LeftButton, {}, inside);
      QTest::mouseClick(window, Qt::LeftButton, {}, inside);
    } else if (gesture == "right")
      QTest::mouseClick(window, Qt::RightButton, {}, inside);
    else if (gesture == "middle")
      QTest::mouseClick(window, Qt::MiddleButton, {}, inside);
    else if (gesture == "drag out") {
      QTest::mousePress(window, Qt::LeftButton, {}, inside);
      QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(inside.x(), FBox->height() - 3));
    }
    QVERIFY(QueueDrained());
    // The box stays up, with the focus where it was.
    QVERIFY(FBox->isVisible());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(QApplication::focusWidget(), FBox->fsBitBtn1);
    QTest::mouseClick(window, Qt::LeftButton, {}, InBox(FBox->fsBitBtn1, {37, 12}));
  });
  if (QTest::currentTestFailed())
    return; // a check inside the box failed, and the box is closed
  QCOMPARE(finished.count(), 1);
  QCOMPARE(FCatcher.Opened, QList<QUrl>(opens, QUrl(control->Address())));
}

void AboutBoxTest::firstShowingIsScreenCentredAndLaterOnesWhereItWasLeft() {
  // The main window off the screen's centre, so that centring over it would show.
  FForm->move(0, 0);
  QTRY_COMPARE(FForm->pos(), QPoint(0, 0));

  QPoint dragged;
  WhileShown([&] {
    const QRect frame = FBox->frameGeometry();
    const QString offCentre = FrameCentringFault(FBox);
    QVERIFY2(offCentre.isEmpty(), qPrintable(offCentre));
    // The player drags it by its caption: the window system moves the window.
    dragged = frame.topLeft() + QPoint(-150, 110);
    FBox->windowHandle()->setFramePosition(dragged);
    QTRY_COMPARE(FBox->frameGeometry().topLeft(), dragged);
  });
  if (QTest::currentTestFailed())
    return; // a check inside the box failed, and the box is closed
  for (int showing = 2; showing <= 3; ++showing) {
    WhileShown([&] { QCOMPARE(FBox->frameGeometry().topLeft(), dragged); });
    if (QTest::currentTestFailed())
      return; // a check inside the box failed, and the box is closed
  }
}

QTEST_MAIN(AboutBoxTest)
void AboutBoxTest::boxPutAwayByTheDesktopComesBackWhenTheGameIsFocused_data() {
  QTest::addColumn<bool>("minimised");
  QTest::addColumn<bool>("refused");
  // Minimised through its window state, as an X window manager reports it;
  // or only deactivated, as a Wayland compositor that hides a window
  // without telling the client leaves it. Refused: the desktop ignores the
  // box's own request to be activated, as mutter does every one Qt 6.4
  // sends on Wayland.
  QTest::newRow("minimised") << true << false;
  QTest::newRow("hidden unannounced") << false << false;
  QTest::newRow("minimised, activation refused") << true << true;
  QTest::newRow("hidden unannounced, activation refused") << false << true;
}

void AboutBoxTest::boxPutAwayByTheDesktopComesBackWhenTheGameIsFocused() {
  QFETCH(bool, minimised);
  QFETCH(bool, refused);
  const std::string before = FForm->FBoard->Dump();
  WhileShown([&] {
    QTRY_VERIFY(FBox->isActiveWindow());
    if (minimised)
      FBox->windowHandle()->setWindowStates(Qt::WindowMinimized);
    if (refused) {
      // Qt then drops the box's activation requests before the window system
      // sees them; only a window shown anew is activated.
      FBox->windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus);
      QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^requestActivate\\(\\) called for .*")));
    }
    // The desktop gives the main window the focus, as when the player
    // clicks it.
    QSignalSpy focused(qApp, &QGuiApplication::focusWindowChanged);
    FForm->windowHandle()->requestActivate();
    QTRY_VERIFY(std::any_of(focused.cbegin(), focused.cend(), [this](const QList<QVariant>& AArgs) {
      return AArgs.at(0).value<QWindow*>() == FForm->windowHandle();
    }));
    QTRY_VERIFY(FBox->isActiveWindow() && !(FBox->windowHandle()->windowStates() & Qt::WindowMinimized));
    QVERIFY(FBox->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), FBox.data());
    QTest::mouseClick(FForm->windowHandle(), Qt::LeftButton, {}, FForm->Baralhar->geometry().center());
    QCOMPARE(FForm->FBoard->Dump(), before); // still blocked: the box holds the game
  });
}

#include "AboutBoxTest.moc"
