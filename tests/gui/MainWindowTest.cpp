#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "GuiTestSupport.h"
#include "core/Random.h"
#include "ui/Accessibility.h"
#include "ui/FlatControls.h"
#include "ui/MainWindow.h"
#include "ui/WaveSound.h"
#include "ui/WindowFrame.h"

namespace {

// A stand-in about box that closes itself once shown.
class SelfClosingBox : public QDialog {
public:
  int Shown = 0;

protected:
  void showEvent(QShowEvent* AEvent) override {
    ++Shown;
    QDialog::showEvent(AEvent);
    QTimer::singleShot(0, this, &QDialog::reject);
  }
};

// Input sent to the window; what it failed to do, empty when it worked.
using TGesture = std::function<QString(TMainWindow&)>;

TGesture Click(QWidget* (*AWhere)(TMainWindow&)) {
  return [AWhere](TMainWindow& AForm) {
    QTest::mouseClick(AWhere(AForm), Qt::LeftButton);
    return QString();
  };
}

TGesture DoubleClick(QWidget* (*AWhere)(TMainWindow&)) {
  return [AWhere](TMainWindow& AForm) {
    RealDoubleClick(AWhere(AForm));
    return QString();
  };
}

QString PickFiveByFive(TMainWindow& AForm) {
  return PickSize(AForm.Nivel, 2) ? QString() : QStringLiteral("the size list did not take the pick");
}

QString TypeX(TMainWindow& AForm) {
  QTest::keyClicks(AForm.Nivel->lineEdit(), QStringLiteral("x"));
  return QString();
}

QString CloseRequest(TMainWindow& AForm) {
  AForm.close();
  return QString();
}

// Both gestures, one after the other.
TGesture Then(TGesture AFirst, TGesture ASecond) {
  return [AFirst, ASecond](TMainWindow& AForm) {
    const QString first = AFirst(AForm);
    return first.isEmpty() ? ASecond(AForm) : first;
  };
}

QWidget* Tile6(TMainWindow& AForm) {
  return AForm.FBoard->Tile(6);
}
QWidget* Tile8(TMainWindow& AForm) {
  return AForm.FBoard->Tile(8);
}
QWidget* Shuffle(TMainWindow& AForm) {
  return AForm.Baralhar;
}
QWidget* Spiral(TMainWindow& AForm) {
  return AForm.Esquema->Item(2);
}
QWidget* About(TMainWindow& AForm) {
  return AForm.fsBitBtn1;
}
QWidget* Leave(TMainWindow& AForm) {
  return AForm.Sair;
}

} // namespace

Q_DECLARE_METATYPE(TGesture)

class MainWindowTest : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();

  void startsWithThreeByThreeNormalAtZero();
  void frameCornerCentresTheWholeFrame_data();
  void fullSizeStatesFromTheWindowSystemAreGivenBack_data();
  void fullSizeStatesFromTheWindowSystemAreGivenBack();
  void frameCornerCentresTheWholeFrame();
  void clientCornerCentresInDevicePixels_data();
  void clientCornerCentresInDevicePixels();
  void controlsSitWhereTheLayoutPutsThem();
  void clickCountsAndShowsTheCountBeforeTheTileMoves();
  void solvedSoundPlaysExactlyWhenAClickFindsTheGoal();
  void shuffleReplaysTheSeededWalks_data();
  void shuffleReplaysTheSeededWalks();
  void sizePickRebuildsOnceAndKeepsTheLabel();
  void pickingThreeByThreeRightAfterStartUpIsAChange();
  void openListFitsItsEightItems();
  void schemeClickResetsOnlyOnANewItem();
  void schemeArrowKeysWrapAroundTheItems();
  void buttonsClickOnSpaceAndEnterAndEscapeDoesNothing();
  void focusRingAndHoverLookApart_data();
  void focusRingAndHoverLookApart();
  void tabCyclesTheControlsAndArrowsWalkTheRing();
  void closeRequestAndSairEndTheWindow_data();
  void closeRequestAndSairEndTheWindow();
  void inputDuringASlideKeepsTheBoardConsistent_data();
  void inputDuringASlideKeepsTheBoardConsistent();

private:
  TTilePanel* TileOf(int ATile) { return FForm->FBoard->Tile(ATile); }
  void ExpectConsistent();

  std::unique_ptr<TMainWindow> FForm;
  std::unique_ptr<SelfClosingBox> FAbout;
};

void MainWindowTest::init() {
  InstallAccessibility(); // as start-up does, before the first window
  FForm = std::make_unique<TMainWindow>();
  DescribeMainWindow(FForm.get()); // as start-up does
  FAbout = std::make_unique<SelfClosingBox>();
  FForm->SetAboutBox(FAbout.get());
  QVERIFY(ShowActive(FForm.get()));
}

void MainWindowTest::cleanup() {
  FForm.reset();
  FAbout.reset();
}

void MainWindowTest::ExpectConsistent() {
  QVERIFY(FForm->FBoard);
  const QString fault = BoardFault(*FForm->FBoard);
  QVERIFY2(fault.isEmpty(), qPrintable(fault));
  QVERIFY(IsReachable(FForm->FBoard->FCells, FForm->FBoard->FGoal, FForm->FBoard->FCols));
  QCOMPARE(FForm->FBoard->FCols, FForm->FCols);
  QVERIFY(!FForm->HasDeferred());
}

void MainWindowTest::startsWithThreeByThreeNormalAtZero() {
  QCOMPARE(FForm->Nivel->currentText(), QStringLiteral("3 x 3"));
  QCOMPARE(FForm->Nivel->ItemIndex(), -1);
  QCOMPARE(FForm->Nivel->currentIndex(), -1);
  QCOMPARE(FForm->Nivel->count(), 8);
  QCOMPARE(FForm->Nivel->itemText(7), QStringLiteral("10 x 10 "));
  QCOMPARE(FForm->Nivel->maxVisibleItems(), 8);
  QCOMPARE(FForm->Esquema->Items(), (QStringList{"Normal", "Zig Zag", "Espiral"}));
  QCOMPARE(FForm->Esquema->ItemIndex(), 0);
  QCOMPARE(FForm->Movimentos->text(), QStringLiteral("0"));
  QCOMPARE(FForm->FBoard->Dump(), std::string("1 2 3 / 4 5 6 / 7 8 0"));
  QCOMPARE(FForm->FBoard->FScheme, gsNormal);
  QCOMPARE(FForm->FCols, 3);
  QCOMPARE(FForm->FRows, 3);
  QCOMPARE(FForm->UpDown1->value(), 20);
  QCOMPARE(QApplication::focusWidget(), FForm->Nivel);
  QCOMPARE(FForm->windowTitle(), QStringLiteral("Velzor Quintaveo"));
  QCOMPARE(FForm->size(), QSize(575, 480));
  QCOMPARE(FForm->minimumSize(), FForm->maximumSize());
  // Centred on its screen, frame and all.
  const QString offCentre = FrameCentringFault(FForm.get());
  QVERIFY2(offCentre.isEmpty(), qPrintable(offCentre));
  const Qt::WindowFlags flags = FForm->windowFlags();
  QVERIFY(flags & Qt::WindowTitleHint);
  QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                     Qt::WindowSystemMenuHint)));
  ExpectConsistent();
}

void MainWindowTest::frameCornerCentresTheWholeFrame_data() {
  QTest::addColumn<QRect>("area");
  QTest::addColumn<QSize>("frame");
  QTest::addColumn<QPoint>("corner");
  // Frames as the window managers draw them around the two client areas.
  QTest::newRow("main window, openbox") << QRect(0, 0, 1280, 1024) << QSize(577, 501) << QPoint(351, 261);
  QTest::newRow("main window, metacity") << QRect(0, 0, 1280, 1024) << QSize(575, 517) << QPoint(352, 253);
  QTest::newRow("about box, openbox") << QRect(0, 0, 1280, 1024) << QSize(244, 164) << QPoint(518, 430);
  QTest::newRow("about box, metacity") << QRect(0, 0, 1280, 1024) << QSize(242, 180) << QPoint(519, 422);
  QTest::newRow("below a top panel") << QRect(0, 32, 1280, 992) << QSize(575, 517) << QPoint(352, 269);
  QTest::newRow("second screen") << QRect(1280, 0, 800, 600) << QSize(577, 501) << QPoint(1391, 49);
  QTest::newRow("larger than the area") << QRect(0, 0, 640, 480) << QSize(577, 517) << QPoint(31, 0);
}

void MainWindowTest::frameCornerCentresTheWholeFrame() {
  QFETCH(QRect, area);
  QFETCH(QSize, frame);
  QFETCH(QPoint, corner);
  QCOMPARE(CentredFrameCorner(area, frame), corner);
}

void MainWindowTest::clientCornerCentresInDevicePixels_data() {
  QTest::addColumn<QRect>("area");
  QTest::addColumn<QPoint>("origin");
  QTest::addColumn<QSize>("client");
  QTest::addColumn<QMargins>("frame");
  QTest::addColumn<qreal>("ratio");
  QTest::addColumn<qreal>("bias");
  QTest::addColumn<QPoint>("corner");
  // A 1280x1024 screen as Qt scales it; frames in device pixels, or none
  // where the window manager centres the frame itself (KWin), the centre
  // then aimed a quarter pixel on.
  QTest::newRow("KWin centres, 1.25") << QRect(0, 0, 1024, 819) << QPoint(0, 0) << QSize(575, 480) << QMargins() << 1.25
                                      << 0.25 << QPoint(225, 170);
  QTest::newRow("metacity's borders, 1.5") << QRect(0, 0, 853, 683) << QPoint(0, 0) << QSize(575, 480)
                                           << QMargins(0, 37, 0, 0) << 1.5 << 0.0 << QPoint(139, 114);
  QTest::newRow("openbox's borders, second screen, 2") << QRect(1280, 0, 640, 512) << QPoint(1280, 0) << QSize(242, 143)
                                                       << QMargins(1, 20, 1, 1) << 2.0 << 0.0 << QPoint(1479, 189);
  QTest::newRow("taller than the area") << QRect(0, 0, 640, 480) << QPoint(0, 0) << QSize(575, 480)
                                        << QMargins(0, 41, 0, 0) << 1.0 << 0.25 << QPoint(33, 41);
}

void MainWindowTest::clientCornerCentresInDevicePixels() {
  QFETCH(QRect, area);
  QFETCH(QPoint, origin);
  QFETCH(QSize, client);
  QFETCH(QMargins, frame);
  QFETCH(qreal, ratio);
  QFETCH(qreal, bias);
  QFETCH(QPoint, corner);
  QCOMPARE(CentredClientCorner(area, origin, client, frame, ratio, bias), corner);
}

void MainWindowTest::fullSizeStatesFromTheWindowSystemAreGivenBack_data() {
  QTest::addColumn<Qt::WindowState>("state");
  QTest::newRow("maximised") << Qt::WindowMaximized;
  QTest::newRow("full screen") << Qt::WindowFullScreen;
}

void MainWindowTest::fullSizeStatesFromTheWindowSystemAreGivenBack() {
  // Asked for as a caption button, a window-menu entry or a key of the
  // desktop's would; the window system grants it, and the window asks back.
  QFETCH(Qt::WindowState, state);
  const QRect place = FForm->geometry();
  QTest::mouseClick(FForm->FBoard->Tile(6), Qt::LeftButton);
  QTRY_VERIFY(!FForm->FBoard->Busy());
  FForm->setWindowState(state);
  QTRY_COMPARE(FForm->windowHandle()->windowStates(), Qt::WindowNoState);
  QTRY_COMPARE(FForm->geometry(), place);
  QCOMPARE(FForm->windowState(), Qt::WindowNoState);
  QCOMPARE(FForm->Movimentos->text(), QStringLiteral("1"));
  ExpectConsistent();
}

void MainWindowTest::controlsSitWhereTheLayoutPutsThem() {
  struct Place {
    const char* Name;
    QRect Rect;
    bool Visible;
  };
  const Place places[] = {
      {"Panel1", {0, 0, 480, 480}, false},     {"UpDown1", {174, 356, 16, 21}, false},
      {"Nivel", {488, 6, 80, 21}, true},       {"Esquema", {488, 39, 80, 100}, true},
      {"Baralhar", {488, 300, 80, 25}, true},  {"Sair", {488, 444, 80, 25}, true},
      {"fsBitBtn1", {491, 396, 80, 25}, true},
  };
  for (const auto& place : places) {
    auto* w = FForm->findChild<QWidget*>(place.Name);
    QVERIFY2(w, place.Name);
    QCOMPARE(w->geometry(), place.Rect);
    QCOMPARE(w->isVisible(), place.Visible);
  }
  // Labels keep their place; they may only grow to fit a wider fallback face.
  for (auto [name, rect] :
       {std::pair{"fsLabel1", QRect(497, 204, 60, 13)}, std::pair{"Movimentos", QRect(488, 222, 80, 15)}}) {
    auto* label = FForm->findChild<TFlatLabel*>(name);
    QVERIFY2(label, name);
    QCOMPARE(label->geometry().center().x(), rect.center().x());
    QCOMPARE(label->y(), rect.y());
    QVERIFY(label->width() >= rect.width() && label->height() >= rect.height());
    QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), name);
    QVERIFY(label->x() + label->width() <= 575);
  }
  // Every control and tile asks for the 8-point face at 11 pixels.
  for (QWidget* w : {static_cast<QWidget*>(FForm->Nivel), static_cast<QWidget*>(FForm->Esquema->Item(0)),
                     static_cast<QWidget*>(FForm->Baralhar), static_cast<QWidget*>(FForm->Movimentos),
                     static_cast<QWidget*>(FForm->fsLabel1), static_cast<QWidget*>(TileOf(1))}) {
    QCOMPARE(w->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(w->font().pixelSize(), 11);
  }
  // The solved chime is the window's own, under its designer name.
  QVERIFY(FForm->w1);
  QCOMPARE(FForm->w1->objectName(), QStringLiteral("w1"));
  QCOMPARE(FForm->w1->parent(), FForm.get());
  QCOMPARE(FForm->Baralhar->text(), QStringLiteral("Baralhar"));
  QCOMPARE(FForm->Sair->text(), QStringLiteral("Sair"));
  QCOMPARE(FForm->fsBitBtn1->text(), QStringLiteral("Velzor"));
  QCOMPARE(FForm->fsLabel1->text(), QStringLiteral("Movimentos:"));
  QCOMPARE(FForm->Movimentos->alignment(), Qt::AlignCenter);
  QCOMPARE(FForm->FBoard->geometry(), QRect(0, 0, 480, 480));
  QCOMPARE(FForm->FBoard->palette().color(QPalette::Window), QColor(192, 192, 192));
  // The label turns from grey to the window-text colour under the mouse.
  QCOMPARE(FForm->Movimentos->palette().color(QPalette::WindowText), QColor(128, 128, 128));
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(FForm->Movimentos, &enter);
  QCOMPARE(FForm->Movimentos->palette().color(QPalette::WindowText), FForm->palette().color(QPalette::WindowText));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(FForm->Movimentos, &leave);
  QCOMPARE(FForm->Movimentos->palette().color(QPalette::WindowText), QColor(128, 128, 128));
}

void MainWindowTest::clickCountsAndShowsTheCountBeforeTheTileMoves() {
  TSliderBoard* board = FForm->FBoard;
  QStringList labelAtFrame1;
  std::string cellsAtFrame1;
  connect(board, &TSliderBoard::SlideFrame, this, [&](int AFrame) {
    if (AFrame == 1) {
      labelAtFrame1 << FForm->Movimentos->text();
      cellsAtFrame1 = board->Dump();
    }
  });
  QTest::mouseClick(TileOf(8), Qt::LeftButton);
  QCOMPARE(labelAtFrame1, QStringList{"1"});
  QCOMPARE(cellsAtFrame1, std::string("1 2 3 / 4 5 6 / 7 8 0"));
  QTest::mouseClick(TileOf(5), Qt::LeftButton);
  QCOMPARE(FForm->Movimentos->text(), QStringLiteral("2"));
  QCOMPARE(board->Dump(), std::string("1 2 3 / 4 0 6 / 7 5 8"));
  ExpectConsistent();
}

void MainWindowTest::solvedSoundPlaysExactlyWhenAClickFindsTheGoal() {
  QSignalSpy played(FForm->w1, &TWaveSound::OnPlay);
  QTest::mouseClick(TileOf(1), Qt::LeftButton); // cannot move, but the board is at its goal
  QCOMPARE(played.count(), 1);
  QTest::mouseClick(TileOf(8), Qt::LeftButton);
  QTest::mouseClick(TileOf(1), Qt::LeftButton);
  QCOMPARE(played.count(), 1);
  QTest::mouseClick(TileOf(8), Qt::LeftButton); // back at the goal
  QCOMPARE(played.count(), 2);
  // A shuffle, a scheme change or a rebuild never plays it by itself.
  QTest::mouseClick(FForm->Baralhar, Qt::LeftButton);
  QTest::mouseClick(FForm->Esquema->Item(2), Qt::LeftButton);
  QVERIFY(PickSize(FForm->Nivel, 1));
  QCOMPARE(played.count(), 2);
  // A fresh board is at its goal: a blocked click plays again.
  QTest::mouseClick(TileOf(1), Qt::LeftButton);
  QCOMPARE(played.count(), 3);
}

void MainWindowTest::shuffleReplaysTheSeededWalks_data() {
  QTest::addColumn<int>("size");   // Nivel item, -1 for the start-up board
  QTest::addColumn<int>("scheme"); // Esquema item
  QTest::addColumn<bool>("twice"); // double-click
  QTest::addColumn<QString>("result");
  QTest::newRow("3x3 normal") << -1 << 0 << false << "4 5 2 / 1 8 7 / 3 6 0";
  QTest::newRow("3x3 espiral") << -1 << 2 << false << "4 2 8 / 6 7 3 / 5 1 0";
  QTest::newRow("4x4 normal") << 1 << 0 << false << "1 7 3 12 / 6 10 11 9 / 13 2 4 8 / 14 15 5 0";
  QTest::newRow("3x3 double-click") << -1 << 0 << true << "6 2 5 / 1 4 7 / 8 3 0";
}

void MainWindowTest::shuffleReplaysTheSeededWalks() {
  QFETCH(int, size);
  QFETCH(int, scheme);
  QFETCH(bool, twice);
  QFETCH(QString, result);
  if (size >= 0)
    QVERIFY(PickSize(FForm->Nivel, size));
  if (scheme != 0)
    QTest::mouseClick(FForm->Esquema->Item(scheme), Qt::LeftButton);
  QTest::mouseClick(TileOf(FForm->FBoard->CellCount() - 1), Qt::LeftButton);
  QTest::mouseClick(TileOf(FForm->FBoard->FCells[FForm->FBoard->FBlank + 1]), Qt::LeftButton); // back
  QCOMPARE(FForm->Movimentos->text(), QStringLiteral("2"));
  if (scheme == 0 && size < 0) {
    // Start again from the start-up state: the slides above drew nothing.
    QCOMPARE(RandomSeed, 12345u);
  }
  QSignalSpy frames(FForm->FBoard, &TSliderBoard::SlideFrame);
  if (twice)
    RealDoubleClick(FForm->Baralhar);
  else
    QTest::mouseClick(FForm->Baralhar, Qt::LeftButton);
  QCOMPARE(QString::fromStdString(FForm->FBoard->Dump()), result);
  QCOMPARE(frames.count(), 0);
  QCOMPARE(FForm->FBoard->FMoves, 0);
  QCOMPARE(FForm->Movimentos->text(), QStringLiteral("0"));
  QVERIFY(FForm->Nivel->isEnabled());
  QCOMPARE(QApplication::focusWidget(), FForm->Baralhar);
  ExpectConsistent();
}

void MainWindowTest::sizePickRebuildsOnceAndKeepsTheLabel() {
  QSignalSpy built(FForm.get(), &TMainWindow::BoardCreated);
  QTest::mouseClick(TileOf(8), Qt::LeftButton);
  QTest::mouseClick(TileOf(5), Qt::LeftButton);
  QVERIFY(PickSize(FForm->Nivel, 2));
  QCOMPARE(built.count(), 1);
  QCOMPARE(FForm->FBoard->FCols, 5);
  QCOMPARE(FForm->Nivel->currentText(), QStringLiteral("5 x 5"));
  QCOMPARE(FForm->FBoard->FMoves, 0);
  QCOMPARE(FForm->Movimentos->text(), QStringLiteral("2")); // the old board's count, until the next slide
  QTest::mouseClick(TileOf(24), Qt::LeftButton);
  QCOMPARE(FForm->Movimentos->text(), QStringLiteral("1"));
  // Picking the selected item again is no change; the trailing blank is kept.
  QVERIFY(PickSize(FForm->Nivel, 2));
  QCOMPARE(built.count(), 1);
  QVERIFY(PickSize(FForm->Nivel, 7));
  QCOMPARE(built.count(), 2);
  QCOMPARE(FForm->FBoard->FCols, 10);
  QCOMPARE(FForm->Nivel->currentText(), QStringLiteral("10 x 10 "));
  // The arrow keys on the closed list change the item, once per key.
  FForm->Nivel->setFocus();
  QTest::keyClick(FForm->Nivel, Qt::Key_Up);
  QCOMPARE(built.count(), 3);
  QCOMPARE(FForm->FBoard->FCols, 9);
}

void MainWindowTest::pickingThreeByThreeRightAfterStartUpIsAChange() {
  // Nothing is selected at start-up, so the item shown is still a new pick.
  QSignalSpy fresh(FForm.get(), &TMainWindow::BoardCreated);
  TSliderBoard* first = FForm->FBoard;
  QVERIFY(PickSize(FForm->Nivel, 0));
  QCOMPARE(fresh.count(), 1);
  QVERIFY(FForm->FBoard != first);
  QCOMPARE(FForm->FBoard->FCols, 3);
  ExpectConsistent();
}

void MainWindowTest::openListFitsItsEightItems() {
  FForm->Nivel->showPopup();
  QAbstractItemView* view = FForm->Nivel->view();
  QWidget* list = view->window();
  QVERIFY(QTest::qWaitForWindowExposed(list));
  // All eight rows show, and nothing else: the last one ends where the
  // viewport does, with no scrolling.
  int rows = 0;
  for (int i = 0; i < FForm->Nivel->count(); ++i)
    rows += view->visualRect(view->model()->index(i, 0)).height();
  QCOMPARE(view->visualRect(view->model()->index(0, 0)).top(), 0);
  QCOMPARE(view->visualRect(view->model()->index(7, 0)).bottom(), view->viewport()->height() - 1);
  QCOMPARE(view->viewport()->height(), rows);
  QCOMPARE(view->verticalScrollBar()->maximum(), 0);
  // One edge of one pixel round them, in the window-text colour: the list
  // ends at its edge, and what lies under the list (the scheme group's grey
  // frame, which the list does not quite cover) does not read as more of it.
  QCOMPARE(list->height(), rows + 2);
  QCOMPARE(list->width(), FForm->Nivel->width());
  const QImage shown = list->grab().toImage();
  const QRgb edge = FForm->palette().color(QPalette::WindowText).rgb();
  const int bottom = shown.height() - 1;
  const int right = shown.width() - 1;
  for (int x = 0; x <= right; ++x) {
    QCOMPARE(QColor(shown.pixel(x, 0)), QColor(edge));
    QCOMPARE(QColor(shown.pixel(x, bottom)), QColor(edge));
  }
  for (int y = 0; y <= bottom; ++y) {
    QCOMPARE(QColor(shown.pixel(0, y)), QColor(edge));
    QCOMPARE(QColor(shown.pixel(right, y)), QColor(edge));
  }
  // The last item's row starts right under the seventh and ends on the edge.
  QCOMPARE(view->viewport()->mapTo(list, view->visualRect(view->model()->index(7, 0)).bottomLeft()).y(), bottom - 1);
  FForm->Nivel->hidePopup();
}

void MainWindowTest::schemeClickResetsOnlyOnANewItem() {
  QVERIFY(PickSize(FForm->Nivel, 1)); // 4 x 4
  QTest::mouseClick(TileOf(15), Qt::LeftButton);
  QTest::mouseClick(TileOf(15), Qt::LeftButton);
  QTest::mouseClick(TileOf(12), Qt::LeftButton);
  QCOMPARE(FForm->Movimentos->text(), QStringLiteral("3"));
  const std::string played = FForm->FBoard->Dump();
  QTest::mouseClick(FForm->Esquema->Item(0), Qt::LeftButton); // already selected
  QCOMPARE(FForm->FBoard->Dump(), played);
  QTest::mouseClick(FForm->Esquema->Item(1), Qt::LeftButton);
  QCOMPARE(FForm->FBoard->FBlank, 12);
  QVERIFY(FForm->FBoard->IsSolved());
  QCOMPARE(FForm->Movimentos->text(), QStringLiteral("3"));
  QTest::mouseClick(TileOf(9), Qt::LeftButton); // counts on from the board's counter
  QCOMPARE(FForm->Movimentos->text(), QStringLiteral("4"));
  ExpectConsistent();
}

void MainWindowTest::schemeArrowKeysWrapAroundTheItems() {
  QSignalSpy clicked(FForm->Esquema, &TFlatRadioGroup::Click);
  FForm->Esquema->Item(0)->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  QCOMPARE(FForm->Esquema->ItemIndex(), 2);
  QCOMPARE(FForm->FBoard->FBlank, 4); // spiral centre
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QCOMPARE(FForm->Esquema->ItemIndex(), 0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QCOMPARE(FForm->Esquema->ItemIndex(), 1);
  QCOMPARE(clicked.count(), 3);
  QCOMPARE(QApplication::focusWidget(), FForm->Esquema->Item(1));
  QCOMPARE(FForm->FBoard->FScheme, gsZigZag);
}

void MainWindowTest::buttonsClickOnSpaceAndEnterAndEscapeDoesNothing() {
  QSignalSpy clicked(FForm->Baralhar, &QAbstractButton::clicked);
  QTest::mouseClick(FForm->Baralhar, Qt::LeftButton);
  QCOMPARE(QApplication::focusWidget(), FForm->Baralhar);
  QTest::keyClick(FForm->Baralhar, Qt::Key_Space);
  QTest::keyClick(FForm->Baralhar, Qt::Key_Return);
  QTest::keyClick(FForm->Baralhar, Qt::Key_Enter, Qt::KeypadModifier);
  QCOMPARE(clicked.count(), 4);
  const std::string board = FForm->FBoard->Dump();
  for (QWidget* w : {static_cast<QWidget*>(FForm->Baralhar), static_cast<QWidget*>(FForm->Nivel->lineEdit()),
                     static_cast<QWidget*>(FForm->Esquema->Item(0)), static_cast<QWidget*>(FForm.get())})
    QTest::keyClick(w, Qt::Key_Escape);
  QCOMPARE(FForm->FBoard->Dump(), board);
  QVERIFY(FForm->isVisible());
  QCOMPARE(clicked.count(), 4);
}

void MainWindowTest::focusRingAndHoverLookApart_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<bool>("focus");
  QTest::addColumn<bool>("hover");
  for (const char* control : {"Baralhar", "Nivel"}) {
    QTest::addRow("%s, neither", control) << control << false << false;
    QTest::addRow("%s, focus", control) << control << true << false;
    QTest::addRow("%s, hover", control) << control << false << true;
    QTest::addRow("%s, focus and hover", control) << control << true << true;
  }
}

void MainWindowTest::focusRingAndHoverLookApart() {
  QFETCH(QString, control);
  QFETCH(bool, focus);
  QFETCH(bool, hover);
  auto* w = FForm->findChild<QWidget*>(control);
  QVERIFY(w);
  QWidget* elsewhere = w == FForm->Baralhar ? static_cast<QWidget*>(FForm->Sair) : FForm->Baralhar;
  (focus ? w : elsewhere)->setFocus();
  QTRY_COMPARE(w->hasFocus(), focus);
  if (hover) {
    // As the window system reports it: the pointer enters the window, here
    // on the empty strip between the scheme group and the move label, then
    // moves onto the control.
    const QPoint outside(530, 170);
    QEnterEvent enter(outside, outside, FForm->mapToGlobal(outside));
    QApplication::sendEvent(FForm->windowHandle(), &enter);
    QTest::mouseMove(FForm->windowHandle(), outside);
    QTest::mouseMove(FForm->windowHandle(), w->geometry().center());
  }
  QCOMPARE(w->underMouse(), hover);
  const QImage shown = w->grab().toImage();
  const QColor text = FForm->palette().color(QPalette::WindowText);
  const int right = shown.width() - 1;
  const int bottom = shown.height() - 1;
  // The ring: a dotted line two pixels inside the edge, in the window-text
  // colour; without the focus nothing of that colour lies on its path.
  int dots = 0;
  int path = 0;
  for (int x = 2; x <= right - 2; ++x)
    for (int y : {2, bottom - 2}) {
      ++path;
      dots += QColor(shown.pixel(x, y)) == text;
    }
  for (int y = 3; y <= bottom - 3; ++y)
    for (int x : {2, right - 2}) {
      ++path;
      dots += QColor(shown.pixel(x, y)) == text;
    }
  if (focus)
    QVERIFY2(dots >= path / 4 && dots <= path * 2 / 3, qPrintable(QStringLiteral("%1 of %2").arg(dots).arg(path)));
  else
    QCOMPARE(dots, 0);
  // The border: black under the pointer, grey otherwise, whatever the focus.
  const QColor border = hover ? text : QColor(128, 128, 128);
  for (const QPoint at : {QPoint(right / 2, 0), QPoint(0, bottom / 2), QPoint(right / 2, bottom)})
    QCOMPARE(QColor(shown.pixel(at)), border);
  // The caption or the size: black under the pointer, grey otherwise. The
  // editor's caret, black whenever it shows, is left out.
  QRect caret;
  if (w == FForm->Nivel) {
    QLineEdit* edit = FForm->Nivel->lineEdit();
    caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().translated(edit->pos()).adjusted(-1, 0, 1, 0);
  }
  int darkest = 255;
  for (int y = 4; y <= bottom - 4; ++y)
    for (int x = 4; x <= right - 4; ++x)
      if (x < caret.left() || x > caret.right())
        darkest = std::min(darkest, qGray(shown.pixel(x, y)));
  if (hover)
    QVERIFY2(darkest < 48, qPrintable(QString::number(darkest)));
  else
    QVERIFY2(darkest >= 100, qPrintable(QString::number(darkest)));
}

void MainWindowTest::tabCyclesTheControlsAndArrowsWalkTheRing() {
  auto focusName = [] {
    QWidget* w = QApplication::focusWidget();
    if (w && qobject_cast<QLineEdit*>(w))
      w = w->parentWidget();
    return w ? w->objectName() : QString();
  };
  QTest::mouseClick(FForm->Esquema->Item(1), Qt::LeftButton);
  FForm->Nivel->setFocus();
  QStringList tabbed;
  for (int i = 0; i < 6; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    tabbed << focusName();
  }
  QCOMPARE(tabbed, (QStringList{"EsquemaItem1", "Baralhar", "Sair", "fsBitBtn1", "Nivel", "EsquemaItem1"}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QCOMPARE(focusName(), QStringLiteral("Nivel"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QCOMPARE(focusName(), QStringLiteral("fsBitBtn1"));

  // Arrows from a button walk every control, the group's frame and the board.
  FForm->Baralhar->setFocus();
  QStringList walked;
  for (int i = 0; i < 6; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    walked << focusName();
    if (walked.back() == "Nivel")
      FForm->Esquema->setFocus(); // Nivel keeps the arrows for itself
  }
  QCOMPARE(walked, (QStringList{"Sair", "fsBitBtn1", "FBoard", "Nivel", "Baralhar", "Sair"}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  QCOMPARE(focusName(), QStringLiteral("Esquema"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  QCOMPARE(focusName(), QStringLiteral("Nivel"));
  QCOMPARE(FForm->FBoard->FMoves, 0);

  // A new board joins the ring at its end; the old one is gone from it.
  QVERIFY(PickSize(FForm->Nivel, 4));
  TSliderBoard* board = FForm->FBoard;
  FForm->fsBitBtn1->setFocus();
  QTest::keyClick(FForm->fsBitBtn1, Qt::Key_Down);
  QCOMPARE(QApplication::focusWidget(), board);
  QTest::keyClick(board, Qt::Key_Down);
  QCOMPARE(focusName(), QStringLiteral("Nivel"));
  // Clicking a tile leaves the focus where it was.
  QTest::mouseClick(TileOf(48), Qt::LeftButton);
  QCOMPARE(focusName(), QStringLiteral("Nivel"));
}

void MainWindowTest::closeRequestAndSairEndTheWindow_data() {
  QTest::addColumn<bool>("sair");
  QTest::newRow("close request") << false;
  QTest::newRow("Sair") << true;
}

void MainWindowTest::closeRequestAndSairEndTheWindow() {
  QFETCH(bool, sair);
  if (sair)
    QTest::mouseClick(FForm->Sair, Qt::LeftButton);
  else
    QVERIFY(FForm->close());
  QVERIFY(!FForm->isVisible());
}

void MainWindowTest::inputDuringASlideKeepsTheBoardConsistent_data() {
  QTest::addColumn<TGesture>("input"); // sent at the slide's eighth frame
  QTest::addColumn<TGesture>("atEnd"); // sent as the slide ends, if any
  QTest::addColumn<bool>("closed");    // the window has gone
  QTest::addColumn<QString>("board");  // the board once idle, when pinned
  QTest::addColumn<int>("cols");       // its size
  QTest::addColumn<int>("built");      // boards built since the click
  QTest::addColumn<QString>("label");  // Movimentos once idle
  QTest::addColumn<int>("about");      // times the about box was shown
  const TGesture none;
  const QString slid = QStringLiteral("1 2 3 / 4 5 6 / 7 0 8");
  const QString spiral = QStringLiteral("1 2 3 / 8 0 4 / 7 6 5");
  QTest::newRow("other tile to the same cell") << Click(Tile6) << none << false << slid << 3 << 0 << "1" << 0;
  QTest::newRow("same tile again") << Click(Tile8) << none << false << slid << 3 << 0 << "1" << 0;
  // A shuffle waits for the slide's end and walks on from its result, drawing
  // from the seed set at start-up; a double-click makes two walks in a row.
  QTest::newRow("shuffle") << Click(Shuffle) << none << false << "7 6 8 / 1 5 0 / 4 3 2" << 3 << 0 << "0" << 0;
  QTest::newRow("double shuffle") << DoubleClick(Shuffle) << none << false << "8 1 5 / 0 3 6 / 2 7 4" << 3 << 0 << "0"
                                  << 0;
  QTest::newRow("scheme") << Click(Spiral) << none << false << spiral << 3 << 0 << "1" << 0;
  // The scheme arrives once the slide is over but before the shuffle waiting
  // for it has run; it still runs second, leaving the Espiral goal.
  const TGesture schemeWhileShuffleWaits = [](TMainWindow& AForm) {
    if (!AForm.HasDeferred())
      return QStringLiteral("the shuffle did not wait for the slide");
    QTest::mouseClick(AForm.Esquema->Item(2), Qt::LeftButton);
    return QString();
  };
  QTest::newRow("shuffle, then scheme at the slide's end")
      << Click(Shuffle) << schemeWhileShuffleWaits << false << spiral << 3 << 0 << "0" << 0;
  QTest::newRow("size") << TGesture(PickFiveByFive) << none << false << QString() << 5 << 1 << "1" << 0;
  QTest::newRow("typed text") << TGesture(TypeX) << none << false << QString() << 3 << 1 << "1" << 0;
  QTest::newRow("about") << Click(About) << none << false << slid << 3 << 0 << "1" << 1;
  QTest::newRow("sair") << Click(Leave) << none << true << QString() << 0 << 0 << "" << 0;
  QTest::newRow("close request") << TGesture(CloseRequest) << none << true << QString() << 0 << 0 << "" << 0;
  // Found by the soak, seed 1 (and 3, 4, 7): the rebuilds ran after the slide
  // and read the box then, when the typing had already unselected the pick.
  QTest::newRow("size, then typed text (soak seed 1)")
      << Then(PickFiveByFive, TypeX) << none << false << QString() << 5 << 2 << "1" << 0;
  // Found by the soak, seed 6: a second exit waiting behind the first put the
  // window's close back into the queue for ever.
  QTest::newRow("sair double-click (soak seed 6)")
      << DoubleClick(Leave) << none << true << QString() << 0 << 0 << "" << 0;
  QTest::newRow("close request, then sair (soak seed 6)")
      << Then(CloseRequest, Click(Leave)) << none << true << QString() << 0 << 0 << "" << 0;
}

void MainWindowTest::inputDuringASlideKeepsTheBoardConsistent() {
  QFETCH(TGesture, input);
  QFETCH(TGesture, atEnd);
  QFETCH(bool, closed);
  QFETCH(QString, board);
  QFETCH(int, cols);
  QFETCH(int, built);
  QFETCH(QString, label);
  QFETCH(int, about);
  TSliderBoard* first = FForm->FBoard;
  QSignalSpy rebuilt(FForm.get(), &TMainWindow::BoardCreated);
  int injected = 0;
  // What the input did to the sliding board, judged once the click is over.
  QString midSlide;
  connect(first, &TSliderBoard::SlideFrame, this, [&](int AFrame) {
    // Once only: input that starts a slide of its own would otherwise be sent
    // again from that slide's frames.
    if (AFrame != 7 || injected++ > 0)
      return;
    midSlide = input(*FForm);
    if (!midSlide.isEmpty())
      return;
    // Nothing has touched the sliding board yet.
    if (FForm->FBoard != first)
      midSlide = QStringLiteral("the board was replaced in mid-slide");
    else if (first->Dump() != "1 2 3 / 4 5 6 / 7 8 0")
      midSlide = QStringLiteral("the board changed in mid-slide: ") + QString::fromStdString(first->Dump());
    else if (!FForm->isVisible())
      midSlide = QStringLiteral("the window closed in mid-slide");
    else if (FAbout->Shown != 0)
      midSlide = QStringLiteral("the about box opened in mid-slide");
  });
  QString slideEnd;
  if (atEnd) {
    // Connected after the window's own handler, so the board takes input
    // again and what waited for the slide is still waiting.
    connect(first, &TSliderBoard::ClickFinished, this, [&] { slideEnd = atEnd(*FForm); });
  }
  QTest::mouseClick(first->Tile(8), Qt::LeftButton);
  QCOMPARE(injected, 1);
  QVERIFY2(midSlide.isEmpty(), qPrintable(midSlide));
  QVERIFY2(slideEnd.isEmpty(), qPrintable(slideEnd));
  QTRY_VERIFY(!FForm->HasDeferred());
  // Whatever the last deferred action posted has run.
  QVERIFY(QueueDrained());
  QCOMPARE(!FForm->isVisible(), closed);
  if (closed)
    return;
  QCOMPARE(FForm->Movimentos->text(), label);
  QCOMPARE(FForm->FBoard->FCols, cols);
  QCOMPARE(rebuilt.count(), built);
  // A new board counts from nothing while the label keeps the last count
  // until the next slide; the old board's count is the label's.
  if (!board.isEmpty()) {
    QCOMPARE(QString::fromStdString(FForm->FBoard->Dump()), board);
    QCOMPARE(FForm->FBoard->FMoves, label.toInt());
  }
  QCOMPARE(FAbout->Shown, about);
  ExpectConsistent();
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
