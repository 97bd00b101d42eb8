// A seeded random-input soak of the whole main window. Clicks and double-clicks
// of every button anywhere on the window, keys to whatever has the focus, typed
// and pasted text in the size box, picks from its list, scheme changes,
// shuffles, the about box and closing the window all arrive in a stream drawn
// from one seed; about a third of them arrive while a slide is being animated,
// where a handler can run in the middle of another. Everything is delivered
// through the window (QTest on the QWindow), so Qt routes it to the widget under
// the point or with the focus, opens and closes popups, blocks input under the
// modal about box and turns two presses into a double-click as it would for
// the window system.
//
// After every event, once the game is idle, the board must agree with itself
// and with what the input decided; the first disagreement stops the run with
// the seed, the event number, the last events and the board.
//
// A longer or different run:
//   SOAK_SEED=<first seed> SOAK_SEEDS=<how many seeds> SOAK_EVENTS=<events per seed>
//   ctest -R soak_tests --output-on-failure      (or run build-dir/tests/gui/soak_tests)

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <random>
#include <utility>

#include "GuiTestSupport.h"
#include "core/Random.h"
#include "ui/AboutBox.h"
#include "ui/FlatControls.h"
#include "ui/MainWindow.h"
#include "ui/Startup.h"
#include "ui/UrlControls.h"

namespace {

constexpr int BoardSizes[] = {3, 4, 5, 6, 7, 8, 9, 10};

// What a run is asked to do; the defaults are the share CI can afford.
struct SoakPlan {
  std::uint32_t FirstSeed = 1;
  int Seeds = 4;
  int Events = 1200;
};

// A whole number from the environment, or ADefault when it is unset or not one.
long long EnvNumber(const char* AName, long long ALow, long long AHigh, long long ADefault) {
  bool ok = false;
  const long long value = qgetenv(AName).toLongLong(&ok);
  return ok && value >= ALow && value <= AHigh ? value : ADefault;
}

SoakPlan ReadPlan() {
  SoakPlan plan;
  plan.FirstSeed = static_cast<std::uint32_t>(EnvNumber("SOAK_SEED", 0, UINT32_MAX, plan.FirstSeed));
  plan.Seeds = static_cast<int>(EnvNumber("SOAK_SEEDS", 1, 1'000'000, plan.Seeds));
  plan.Events = static_cast<int>(EnvNumber("SOAK_EVENTS", 1, 100'000'000, plan.Events));
  return plan;
}

// One soak: a window, an about box and a stream of events from one seed.
class Soaker : public QObject {
  Q_OBJECT
public:
  struct Counts {
    int Events = 0;
    int InSlide = 0;
    int Slides = 0;
    int Shuffles = 0;
    int Rebuilds = 0;
    int AboutShown = 0;
    int Reopened = 0;
  };

  Soaker(std::uint32_t ASeed, UrlCatcher* ALinks) : FSeed(ASeed), FRng(ASeed), FLinks(ALinks) {}
  ~Soaker() override { FForm.reset(); }

  // Feeds AEvents events; returns the fault report, empty when none was found.
  QString Run(int AEvents) {
    FBudget = AEvents;
    OpenWindow();
    while (FCounts.Events < AEvents && FFault.isEmpty()) {
      OneEvent();
      WaitIdle();
      if (FFault.isEmpty())
        Check();
      if (FFault.isEmpty() && !FForm->isVisible()) {
        ++FCounts.Reopened;
        OpenWindow();
        Check();
      }
    }
    return FFault;
  }

  const Counts& Tally() const { return FCounts; }

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (FForm && (AWatched == FForm->Nivel || AWatched == FForm->Nivel->lineEdit()) &&
        AEvent->type() == QEvent::KeyPress) {
      // Enter on an item's exact text picks that item, also the one Qt still
      // holds as current under the typed text, which Qt does not report.
      const int key = static_cast<QKeyEvent*>(AEvent)->key();
      const QString text = FForm->Nivel->lineEdit()->text();
      if (key == Qt::Key_Return || key == Qt::Key_Enter)
        Picked(FForm->Nivel->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    if (AWatched == FAbout && AEvent->type() == QEvent::Show) {
      ++FCounts.AboutShown;
      // Runs inside the box's modal loop, which is where the player is now.
      QTimer::singleShot(0, this, &Soaker::AboutSession);
    }
    return QObject::eventFilter(AWatched, AEvent);
  }

private:
  // ---- the window and what the input has decided so far ----

  void OpenWindow() {
    FForm.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TQuintaveoWindows windows = StartQuintaveo();
    FForm = std::move(windows.MainWindow);
    FAbout = windows.AboutBox;
    FAbout->installEventFilter(this);
    // A fresh window: 3 x 3, nothing picked, first scheme, label "0".
    FSize = 3;
    FPicked = -1;
    FScheme = 0;
    FMoves = 0;
    FLabel = QStringLiteral("0");
    FBuilt = 0;
    FMustRebuild = 0;
    FMayRebuild = 0;
    FSeenSeed = RandomSeed;
    Watch(FForm->FBoard);
    connect(FForm.get(), &TMainWindow::BoardCreated, this, [this](TSliderBoard* ABoard) {
      ++FBuilt;
      ++FCounts.Rebuilds;
      FMoves = 0;
      Watch(ABoard);
    });
    // The size box's own notifications, not the game's: a pick of item i
    // decides size i; an edit of the text decides nothing but still rebuilds.
    connect(FForm->Nivel, &QComboBox::currentIndexChanged, this, &Soaker::Picked);
    connect(FForm->Nivel, &QComboBox::activated, this, &Soaker::Picked);
    // The box hands its keys to its editor without passing them through the
    // editor's filters, so both are watched.
    FForm->Nivel->installEventFilter(this);
    FForm->Nivel->lineEdit()->installEventFilter(this);
    connect(FForm->Nivel->lineEdit(), &QLineEdit::textEdited, this, [this] {
      FPicked = -1;
      ++FMustRebuild;
    });
    for (int i = 0; i < FForm->Esquema->ItemCount(); ++i)
      connect(FForm->Esquema->Item(i), &QRadioButton::toggled, this, [this, i](bool AOn) {
        if (AOn)
          FScheme = i;
      });
    if (!ShowActive(FForm.get()))
      Fail(QStringLiteral("the window never showed or never became active"));
  }

  void Picked(int AIndex) {
    if (AIndex < 0)
      return;
    // Picking the item already picked may or may not count as a change.
    if (AIndex != FPicked)
      ++FMustRebuild;
    else
      ++FMayRebuild;
    FPicked = AIndex;
    FSize = BoardSizes[AIndex];
  }

  void Watch(TSliderBoard* ABoard) {
    connect(ABoard, &TSliderBoard::SlideFrame, this, [this, ABoard](int AFrame) { OnFrame(ABoard, AFrame); });
  }

  // A shuffle is the only thing that draws random numbers, so a moved seed
  // means one ran since the last look: the counter starts again from 0.
  void NoteShuffles() {
    if (RandomSeed == FSeenSeed)
      return;
    FSeenSeed = RandomSeed;
    ++FCounts.Shuffles;
    FMoves = 0;
    FLabel = QStringLiteral("0");
  }

  // ---- inside a slide ----

  void OnFrame(TSliderBoard* ABoard, int AFrame) {
    if (!FFault.isEmpty())
      return;
    if (!FForm || ABoard != FForm->FBoard) {
      Fail(QStringLiteral("frame %1 of a slide on a board that is no longer on show").arg(AFrame));
      return;
    }
    if (AFrame == 1) {
      ++FCounts.Slides;
      NoteShuffles();
      ++FMoves;
      FLabel = QString::number(FMoves);
      FSlideCells = ABoard->FCells;
      if (ABoard->FMoves != FMoves || FForm->Movimentos->text() != FLabel) {
        Fail(QStringLiteral("slide %1 on this board started with FMoves %2 and the label \"%3\"")
                 .arg(FMoves)
                 .arg(ABoard->FMoves)
                 .arg(FForm->Movimentos->text()));
        return;
      }
      PlanInjections();
    }
    if (ABoard->FCells != FSlideCells || !ABoard->Busy()) {
      Fail(QStringLiteral("the arrangement changed, or the board took clicks, at frame %1 of a slide").arg(AFrame));
      return;
    }
    for (const auto& [frame, viaTimer] : FInjectAt) {
      if (frame != AFrame || !FFault.isEmpty())
        continue;
      if (!viaTimer) {
        OneEvent();
        continue;
      }
      QTimer::singleShot(0, this, [this] {
        if (FFault.isEmpty() && FForm && FForm->FBoard && FForm->FBoard->Busy())
          OneEvent();
      });
    }
  }

  // How many events arrive during this slide and at which frames: some
  // straight from the frame, some from a zero-time timer that the frame's own
  // event processing runs, as queued input would be.
  void PlanInjections() {
    FInjectAt.clear();
    const int count = std::discrete_distribution<int>({10, 30, 35, 25})(FRng);
    for (int i = 0; i < count; ++i)
      FInjectAt.emplace_back(Draw(1, TSliderBoard::SlideFrames), Chance(0.3));
  }

  // ---- idle and the invariants ----

  bool Idle() const {
    return FForm && FForm->FBoard && !FForm->FBoard->Busy() && !FForm->HasDeferred() &&
           !QApplication::activeModalWidget();
  }

  void WaitIdle() {
    QElapsedTimer waited;
    waited.start();
    int quiet = 0;
    while (quiet < 3) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      quiet = Idle() ? quiet + 1 : 0;
      if (waited.elapsed() > 20000) {
        Fail(QStringLiteral("the game never became idle"));
        return;
      }
    }
  }

  // Once the window is closed the game is over, and what was still waiting
  // for a slide when the player left never runs: only the board itself must
  // still be sound.
  void Check() {
    TSliderBoard* board = FForm->FBoard;
    if (!board)
      return Fail(QStringLiteral("no board"));
    if (FVerbose)
      std::fprintf(
          stderr,
          "  idle: %dx%d scheme %d, FMoves %d, label %s, Nivel \"%s\" item %d; decided %d, scheme %d, %d slides\n",
          board->FCols, board->FRows, board->FScheme, board->FMoves, qPrintable(FForm->Movimentos->text()),
          qPrintable(FForm->Nivel->currentText()), FForm->Nivel->ItemIndex(), FSize, FScheme, FMoves);
    const auto boards = FForm->findChildren<TSliderBoard*>();
    if (boards.size() != 1 || boards.front() != board)
      return Fail(QStringLiteral("%1 boards in the window").arg(boards.size()));
    if (const QString fault = BoardFault(*board); !fault.isEmpty())
      return Fail(fault);
    if (!IsReachable(board->FCells, board->FGoal, board->FCols))
      return Fail(QStringLiteral("the arrangement cannot be brought back to the goal"));
    if (!FForm->isVisible())
      return;
    if (board->FCols != FSize || board->FRows != FSize || FForm->FCols != FSize)
      return Fail(QStringLiteral("the board is %1 x %2, the size box decided %3")
                      .arg(board->FCols)
                      .arg(board->FRows)
                      .arg(FSize));
    TBoardModel goal(FSize, FSize);
    goal.FScheme = FScheme;
    goal.ResetToGoal();
    if (board->FScheme != FScheme || board->FGoal != goal.FCells)
      return Fail(QStringLiteral("the board's goal is scheme %1, the scheme selector shows %2")
                      .arg(board->FScheme)
                      .arg(FScheme));
    NoteShuffles();
    if (board->FMoves != FMoves)
      return Fail(QStringLiteral("FMoves %1 after %2 slides").arg(board->FMoves).arg(FMoves));
    if (FForm->Movimentos->text() != FLabel)
      return Fail(QStringLiteral("the label shows \"%1\", expected \"%2\"").arg(FForm->Movimentos->text(), FLabel));
    if (FBuilt < FMustRebuild || FBuilt > FMustRebuild + FMayRebuild)
      return Fail(QStringLiteral("%1 rebuilds for %2 changes of the size box (and %3 repeated picks)")
                      .arg(FBuilt)
                      .arg(FMustRebuild)
                      .arg(FMayRebuild));
    if (!FForm->Nivel->isEnabled() || board->NoAnimation())
      return Fail(QStringLiteral("a shuffle was left half-finished"));
  }

  void Fail(const QString& AWhat) {
    if (!FFault.isEmpty())
      return;
    QString report = QStringLiteral("seed %1, event %2: %3\nlast events:\n").arg(FSeed).arg(FCounts.Events).arg(AWhat);
    for (const QString& line : FLog)
      report += QStringLiteral("  ") + line + QLatin1Char('\n');
    if (FForm && FForm->FBoard) {
      const TSliderBoard* b = FForm->FBoard;
      report += QStringLiteral("board %1 x %2, scheme %3, FBlank %4, FMoves %5, label \"%6\": %7")
                    .arg(b->FCols)
                    .arg(b->FRows)
                    .arg(b->FScheme)
                    .arg(b->FBlank)
                    .arg(b->FMoves)
                    .arg(FForm->Movimentos->text(), QString::fromStdString(b->Dump()));
    }
    FFault = report;
  }

  // ---- the event stream ----

  int Draw(int ALow, int AHigh) { return std::uniform_int_distribution<int>(ALow, AHigh)(FRng); }
  bool Chance(double AP) { return std::bernoulli_distribution(AP)(FRng); }
  template <typename T> T OneOf(std::initializer_list<T> AItems) {
    return *(AItems.begin() + Draw(0, static_cast<int>(AItems.size()) - 1));
  }
  QPoint Inside(const QRect& ARect) {
    if (ARect.isEmpty()) // a separator's strip, shrunk to nothing
      return ARect.topLeft();
    return {Draw(ARect.left(), ARect.right()), Draw(ARect.top(), ARect.bottom())};
  }

  void Log(const QString& AWhat) {
    const bool inSlide = FForm && FForm->FBoard && FForm->FBoard->Busy();
    FLog.push_back(QStringLiteral("#%1%2 %3").arg(FCounts.Events).arg(inSlide ? " (in a slide)" : "", AWhat));
    if (FVerbose)
      std::fprintf(stderr, "%s\n", qPrintable(FLog.back())); // past QTest's cap on messages
    if (FLog.size() > 16)
      FLog.pop_front();
  }

  void OneEvent() {
    if (FCounts.Events >= FBudget || !FFault.isEmpty())
      return;
    ++FCounts.Events;
    if (FForm->FBoard && FForm->FBoard->Busy())
      ++FCounts.InSlide;
    if (QWidget* popup = QApplication::activePopupWidget(); popup && Chance(0.8))
      return PopupEvent(popup);
    switch (std::discrete_distribution<int>({34, 12, 14, 16, 6, 7, 5, 5, 2, 1})(FRng)) {
    case 0:
      return MovableTileClick();
    case 1:
      return MouseOnWindow(Inside(FForm->rect()));
    case 2:
      return MouseOnWindow(SomeTarget());
    case 3:
      return RandomKey();
    case 4:
      return TypeIntoNivel();
    case 5:
      return OpenOrStepNivel();
    case 6:
      return SchemeEvent();
    case 7:
      return ShuffleEvent();
    case 8:
      return AboutEvent();
    default:
      return LeaveEvent();
    }
  }

  QString NameAt(QWidget* AWindow, QPoint APos) const {
    QWidget* w = AWindow->childAt(APos);
    if (!w)
      return AWindow->objectName();
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
  }

  void Mouse(QWidget* AWindow, QPoint APos, Qt::MouseButton AButton, bool ADouble) {
    if (APos.isNull())
      APos = QPoint(1, 0); // QTest reads (0,0) as "the centre"
    static const char* Buttons[] = {"", "left", "right", "", "middle"};
    Log(QStringLiteral("%1 %2 at (%3,%4) on %5")
            .arg(QLatin1String(Buttons[static_cast<int>(AButton) & 7]), ADouble ? "double-click" : "click")
            .arg(APos.x())
            .arg(APos.y())
            .arg(NameAt(AWindow, APos)));
    QWindow* window = AWindow->windowHandle();
    if (!window)
      return;
    if (ADouble)
      QTest::mouseDClick(window, AButton, {}, APos);
    else
      QTest::mouseClick(window, AButton, {}, APos);
  }

  Qt::MouseButton SomeButton() {
    return OneOf({Qt::LeftButton, Qt::LeftButton, Qt::LeftButton, Qt::LeftButton, Qt::LeftButton, Qt::LeftButton,
                  Qt::RightButton, Qt::MiddleButton});
  }

  void MouseOnWindow(QPoint APos) {
    if (Chance(0.1))
      return Drag(APos, Chance(0.5) ? SomeTarget() : Inside(FForm->rect()));
    Mouse(FForm.get(), APos, SomeButton(), Chance(0.25));
  }

  // A press in one place and the release in another: no click for anything
  // under the release, nor for what the press was on unless it lies under both.
  void Drag(QPoint AFrom, QPoint ATo) {
    if (AFrom.isNull())
      AFrom = QPoint(1, 0);
    if (ATo.isNull())
      ATo = QPoint(0, 1);
    Log(QStringLiteral("left drag from (%1,%2) on %3 to (%4,%5) on %6")
            .arg(AFrom.x())
            .arg(AFrom.y())
            .arg(NameAt(FForm.get(), AFrom))
            .arg(ATo.x())
            .arg(ATo.y())
            .arg(NameAt(FForm.get(), ATo)));
    QWindow* window = FForm->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, AFrom);
    QTest::mouseMove(window, ATo);
    QTest::mouseRelease(window, Qt::LeftButton, {}, ATo);
  }

  QRect InForm(const QWidget* AWidget) const {
    return QRect(AWidget->mapTo(FForm.get(), QPoint(0, 0)), AWidget->size());
  }

  // The hazards first: the tiles next to the empty cell.
  void MovableTileClick() {
    const TSliderBoard* board = FForm->FBoard;
    std::vector<int> movable;
    for (int p = 0; p < board->CellCount(); ++p)
      if (board->CanSlide(p))
        movable.push_back(board->FCells[static_cast<std::size_t>(p)]);
    const int tile = movable[static_cast<std::size_t>(Draw(0, static_cast<int>(movable.size()) - 1))];
    Mouse(FForm.get(), Inside(InForm(board->Tile(tile))), Chance(0.9) ? Qt::LeftButton : SomeButton(), Chance(0.2));
  }

  QPoint SomeTarget() {
    const TSliderBoard* board = FForm->FBoard;
    const QRect onBoard = InForm(board);
    switch (Draw(0, 11)) {
    case 0:
    case 1:
      return Inside(InForm(board->Tile(Draw(1, board->CellCount() - 1))));
    case 2:
      return Inside(
          QRect(onBoard.topLeft() + board->CellPlace(board->FBlank), QSize(board->TileSize(), board->TileSize())));
    case 3: {
      // The board's outer pixels, and the strip between it and the controls.
      const QPoint corner = onBoard.bottomRight();
      return OneOf({QPoint(Draw(0, corner.x()), 0), QPoint(Draw(0, corner.x()), corner.y()),
                    QPoint(0, Draw(0, corner.y())), QPoint(corner.x(), Draw(0, corner.y())),
                    QPoint(Draw(corner.x(), 487), Draw(0, 479))});
    }
    case 4:
      return Inside(InForm(FForm->Nivel));
    case 5:
      return Inside(InForm(FForm->Esquema));
    case 6:
      return Inside(InForm(FForm->Esquema->Item(Draw(0, 2))));
    case 7:
      return Inside(InForm(FForm->Baralhar));
    case 8:
      return Inside(InForm(FForm->fsBitBtn1));
    case 9:
      return Inside(InForm(OneOf<QWidget*>({FForm->Movimentos, FForm->fsLabel1})));
    case 10:
      return Inside(QRect(480, 140, 95, 160)); // bare window between the controls
    default:
      return Chance(0.1) ? Inside(InForm(FForm->Sair)) : Inside(InForm(board));
    }
  }

  static QString FocusName() {
    const QWidget* focus = QApplication::focusWidget();
    if (focus && focus->objectName().isEmpty() && focus->parentWidget())
      focus = focus->parentWidget(); // Nivel's editor
    return focus ? focus->objectName() : QStringLiteral("nothing");
  }

  QWindow* KeyWindow() const {
    QWindow* focus = QGuiApplication::focusWindow();
    return focus ? focus : FForm->windowHandle();
  }

  void Key(Qt::Key AKey, Qt::KeyboardModifiers AMods = {}, const QString& AText = QString()) {
    QWindow* window = KeyWindow();
    if (!window)
      return;
    if (AText.isEmpty())
      QTest::keyClick(window, AKey, AMods);
    else
      QTest::sendKeyEvent(QTest::Click, window, AKey, AText, AMods);
  }

  void RandomKey() {
    struct Choice {
      Qt::Key Key;
      Qt::KeyboardModifiers Mods;
      const char* Name;
    };
    static const Choice Keys[] = {{Qt::Key_Tab, {}, "Tab"},
                                  {Qt::Key_Backtab, Qt::ShiftModifier, "Backtab"},
                                  {Qt::Key_Left, {}, "Left"},
                                  {Qt::Key_Right, {}, "Right"},
                                  {Qt::Key_Up, {}, "Up"},
                                  {Qt::Key_Down, {}, "Down"},
                                  {Qt::Key_Space, {}, "Space"},
                                  {Qt::Key_Return, {}, "Return"},
                                  {Qt::Key_Enter, Qt::KeypadModifier, "Enter"},
                                  {Qt::Key_Escape, {}, "Escape"},
                                  {Qt::Key_Backspace, {}, "Backspace"}};
    const QString where = FocusName();
    if (Chance(0.7)) {
      const Choice& key = Keys[Draw(0, static_cast<int>(std::size(Keys)) - 1)];
      Log(QStringLiteral("key %1 to %2").arg(QLatin1String(key.Name), where));
      Key(key.Key, key.Mods);
    } else {
      const char c = Chance(0.5) ? static_cast<char>('a' + Draw(0, 25)) : static_cast<char>('0' + Draw(0, 9));
      Log(QStringLiteral("key '%1' to %2").arg(QLatin1Char(c)).arg(where));
      if (QWindow* window = KeyWindow())
        QTest::keyClick(window, c);
    }
  }

  void FocusNivelEdit() {
    const QRect box = InForm(FForm->Nivel);
    Mouse(FForm.get(), Inside(QRect(box.left() + 2, box.top() + 2, box.width() - 24, box.height() - 4)), Qt::LeftButton,
          false);
  }

  void TypeText(const QString& AText) {
    for (const QChar c : AText) {
      const QChar upper = c.toUpper();
      const auto key = upper.unicode() < 0x100 ? static_cast<Qt::Key>(upper.unicode()) : Qt::Key_unknown;
      Key(key, {}, QString(c));
    }
  }

  QString SomeText() {
    switch (Draw(0, 11)) {
    case 0:
      return QString();
    case 1: {
      QString junk;
      for (int i = Draw(40, 200); i > 0; --i)
        junk += QChar(Draw(0x20, 0x2FF));
      return junk;
    }
    case 2:
      return QStringLiteral("ünïcødé ñ 日本 ☃ 😀");
    case 3:
      return OneOf<QString>({QStringLiteral("ç"), QStringLiteral("ñ日"), QStringLiteral("Ω x Ω")});
    default:
      return OneOf<QString>({QStringLiteral("10 x 10 "), QStringLiteral("10 x 10"), QStringLiteral("3x3"),
                             QStringLiteral(" 4 x 4"), QStringLiteral("5 x 5"), QStringLiteral("4 X 4"),
                             QStringLiteral("9 x 9 "), QStringLiteral("6"), QStringLiteral("x")});
    }
  }

  void TypeIntoNivel() {
    FocusNivelEdit();
    const QString text = SomeText();
    const bool replace = Chance(0.6);
    const bool paste = text.size() > 12 || Chance(0.4);
    const bool enter = Chance(0.35);
    Log(QStringLiteral("%1 \"%2\" into Nivel%3%4")
            .arg(paste ? "paste" : "type", text.left(24), replace ? " over all" : "", enter ? ", then Return" : ""));
    if (replace)
      Key(Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
      Key(Chance(0.5) ? Qt::Key_Backspace : Qt::Key_Delete);
    } else if (paste) {
      QApplication::clipboard()->setText(text);
      Key(Qt::Key_V, Qt::ControlModifier);
    } else {
      TypeText(text);
    }
    if (enter)
      Key(Qt::Key_Return);
  }

  void OpenOrStepNivel() {
    const QRect box = InForm(FForm->Nivel);
    switch (Draw(0, 3)) {
    case 0:
    case 1: // the drop-down button
      Log(QStringLiteral("open Nivel's list"));
      Mouse(FForm.get(), Inside(QRect(box.right() - 14, box.top() + 2, 12, box.height() - 4)), Qt::LeftButton, false);
      break;
    case 2: {
      FocusNivelEdit();
      const bool up = Chance(0.5);
      Log(QStringLiteral("key %1 to Nivel").arg(up ? "Up" : "Down"));
      Key(up ? Qt::Key_Up : Qt::Key_Down);
      break;
    }
    default:
      FocusNivelEdit();
      Log(QStringLiteral("key Alt+Down to Nivel"));
      Key(Qt::Key_Down, Qt::AltModifier);
      break;
    }
    if (QWidget* popup = QApplication::activePopupWidget(); popup && Chance(0.5))
      PopupEvent(popup);
  }

  void PopupEvent(QWidget* APopup) {
    QAbstractItemView* list = FForm->Nivel->view();
    const int roll = Draw(0, 9);
    if (roll < 6 && list->window() == APopup) {
      const int item = Draw(0, FForm->Nivel->count() - 1);
      const QRect rect = list->visualRect(list->model()->index(item, 0));
      if (rect.isValid()) {
        Log(QStringLiteral("pick item %1 from Nivel's list").arg(item));
        const QPoint at = list->viewport()->mapTo(APopup, Inside(rect.adjusted(1, 1, -1, -1)));
        if (QWindow* window = APopup->windowHandle())
          QTest::mouseClick(window, Qt::LeftButton, {}, at.isNull() ? QPoint(1, 1) : at);
        return;
      }
    }
    if (roll < 6) {
      if (auto* menu = qobject_cast<QMenu*>(APopup); menu && !menu->actions().isEmpty()) {
        QAction* action = menu->actions().at(Draw(0, static_cast<int>(menu->actions().size()) - 1));
        const QRect rect = menu->actionGeometry(action);
        Log(QStringLiteral("pick \"%1\" from a context menu").arg(action->text()));
        if (QWindow* window = APopup->windowHandle(); window && rect.isValid())
          QTest::mouseClick(window, Qt::LeftButton, {}, Inside(rect.adjusted(1, 1, -1, -1)));
        return;
      }
    }
    if (roll < 9) {
      const Qt::Key key = OneOf({Qt::Key_Up, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End, Qt::Key_Return,
                                 Qt::Key_Escape, Qt::Key_Space, Qt::Key_Tab});
      Log(QStringLiteral("key %1 to the popup").arg(QKeySequence(key).toString()));
      Key(key);
      return;
    }
    MouseOnWindow(Inside(FForm->rect()));
  }

  void SchemeEvent() {
    const int item = Draw(0, 2);
    if (Chance(0.6)) {
      Mouse(FForm.get(), Inside(InForm(FForm->Esquema->Item(item))), Chance(0.85) ? Qt::LeftButton : SomeButton(),
            Chance(0.2));
      return;
    }
    // Focus the selected item, then walk the items with the arrow keys.
    const int selected = FForm->Esquema->ItemIndex();
    Mouse(FForm.get(), Inside(InForm(FForm->Esquema->Item(selected >= 0 ? selected : 0))), Qt::LeftButton, false);
    for (int steps = Draw(1, 3); steps > 0; --steps) {
      const Qt::Key key = OneOf({Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right});
      Log(QStringLiteral("key %1 in Esquema").arg(QKeySequence(key).toString()));
      Key(key);
    }
  }

  void ShuffleEvent() { Mouse(FForm.get(), Inside(InForm(FForm->Baralhar)), Qt::LeftButton, Chance(0.35)); }

  void AboutEvent() {
    if (Chance(0.8)) {
      Mouse(FForm.get(), Inside(InForm(FForm->fsBitBtn1)), Qt::LeftButton, Chance(0.15));
      return;
    }
    // From the keyboard: Tab round to the about button, then Space or Enter.
    for (int tabs = 0; tabs < 6 && QApplication::focusWidget() != FForm->fsBitBtn1; ++tabs)
      Key(Qt::Key_Tab);
    const bool space = Chance(0.5);
    Log(QStringLiteral("Tab to fsBitBtn1, then %1 to %2").arg(space ? "Space" : "Return", FocusName()));
    Key(space ? Qt::Key_Space : Qt::Key_Return);
  }

  void LeaveEvent() {
    if (Chance(0.5)) {
      Mouse(FForm.get(), Inside(InForm(FForm->Sair)), Qt::LeftButton, Chance(0.2));
      return;
    }
    if (QApplication::activeModalWidget())
      return; // the window system sends no close request to a window under a modal box
    Log(QStringLiteral("close request"));
    if (QWindow* window = FForm->windowHandle())
      window->close();
  }

  // The player inside the modal about box: a few clicks and keys, then it
  // closes. A left click or double-click on a link asks once for its address,
  // any other gesture never.
  void AboutSession() {
    QDialog* box = FAbout;
    AboutGestures();
    if (box->isVisible() && FFault.isEmpty()) {
      ++FCounts.Events;
      if (Chance(0.5)) {
        Mouse(box, Inside(FAbout->fsBitBtn1->geometry()), Qt::LeftButton, Chance(0.2));
      } else if (Chance(0.3)) {
        Log(QStringLiteral("key Space to Fechar"));
        Key(Qt::Key_Space);
      } else {
        Log(QStringLiteral("close request to the about box"));
        if (QWindow* window = box->windowHandle())
          window->close();
      }
      if (box->isVisible())
        Fail(QStringLiteral("the about box did not close"));
    }
    if (box->isVisible())
      box->reject(); // a fault was found: leave the modal loop so the run can stop
  }

  void AboutGestures() {
    QDialog* box = FAbout;
    // The player acts once the box is there to act on.
    if (!QTest::qWaitFor([box] { return box->isActiveWindow(); }, 5000))
      return Fail(QStringLiteral("the about box never became the active window"));
    for (int n = Draw(0, 4); n > 0 && box->isVisible() && FFault.isEmpty() && FCounts.Events < FBudget; --n) {
      ++FCounts.Events;
      const qsizetype opened = FLinks->Opened.size();
      int want = 0;
      bool closes = false;
      switch (Draw(0, 5)) {
      case 0:
      case 1:
      case 2: {
        QWidget* link = Chance(0.5) ? static_cast<QWidget*>(FAbout->URLImage1) : FAbout->URLLabel1;
        const QPoint at = Inside(Draw(0, 2) == 0 ? box->rect() : link->geometry());
        const Qt::MouseButton button = SomeButton();
        QWidget* under = box->childAt(at);
        want = button == Qt::LeftButton && qobject_cast<TUrlControl*>(under) ? 1 : 0;
        closes = button == Qt::LeftButton && under == FAbout->fsBitBtn1;
        Mouse(box, at, button, Chance(0.3));
        break;
      }
      case 3:
        MouseOnWindow(Inside(FForm->rect())); // under the modal box: Qt drops it
        break;
      default: {
        const Qt::Key key = OneOf({Qt::Key_Tab, Qt::Key_Escape, Qt::Key_Left, Qt::Key_Down, Qt::Key_A});
        Log(QStringLiteral("key %1 in the about box").arg(QKeySequence(key).toString()));
        Key(key);
      }
      }
      const auto asked = FLinks->Opened.size() - opened;
      if (asked != want)
        return Fail(QStringLiteral("%1 addresses asked for, expected %2").arg(asked).arg(want));
      if (box->isVisible() == closes)
        return Fail(closes ? QStringLiteral("\"Fechar\" did not close the about box")
                           : QStringLiteral("the about box closed by itself"));
      if (closes)
        return;
    }
  }

  std::uint32_t FSeed;
  std::mt19937 FRng;
  std::unique_ptr<TMainWindow> FForm;
  TAboutBox* FAbout = nullptr;
  UrlCatcher* FLinks;
  Counts FCounts;
  int FBudget = 0;
  QString FFault;
  std::deque<QString> FLog;
  const bool FVerbose = qEnvironmentVariableIntValue("SOAK_VERBOSE") != 0;

  // What the input decided, tracked from the controls' own notifications.
  int FSize = 3;
  int FPicked = -1;
  int FScheme = 0;
  int FMoves = 0;
  QString FLabel;
  int FBuilt = 0;
  int FMustRebuild = 0;
  int FMayRebuild = 0;
  std::uint32_t FSeenSeed = 0;

  TBoardRecs FSlideCells;
  std::vector<std::pair<int, bool>> FInjectAt; // frame, and whether through a timer
};

} // namespace

class SoakTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void randomInput_data();
  void randomInput();

private:
  UrlCatcher FLinks;
};

namespace {

QtMessageHandler PreviousHandler = nullptr;

// The headless platform says, for every popup, that it cannot grab the keyboard
// or raise a window; thousands of those lines would bury a fault report.
void QuietHandler(QtMsgType AType, const QMessageLogContext& AContext, const QString& AMessage) {
  if (AType == QtWarningMsg && AMessage.startsWith(QLatin1String("This plugin does not support")))
    return;
  PreviousHandler(AType, AContext, AMessage);
}

} // namespace

void SoakTest::initTestCase() {
  PreviousHandler = qInstallMessageHandler(QuietHandler);
  // Closing the last window must not end the test's event loops.
  QApplication::setQuitOnLastWindowClosed(false);
}

void SoakTest::cleanupTestCase() {
  qInstallMessageHandler(PreviousHandler);
}

void SoakTest::randomInput_data() {
  QTest::addColumn<uint>("seed");
  QTest::addColumn<int>("events");
  const SoakPlan plan = ReadPlan();
  for (int i = 0; i < plan.Seeds; ++i)
    QTest::addRow("seed %u", plan.FirstSeed + static_cast<std::uint32_t>(i))
        << plan.FirstSeed + static_cast<uint>(i) << plan.Events;
}

void SoakTest::randomInput() {
  QFETCH(uint, seed);
  QFETCH(int, events);
  QElapsedTimer clock;
  clock.start();
  Soaker soak(seed, &FLinks);
  const QString fault = soak.Run(events);
  const auto& n = soak.Tally();
  qInfo(
      "seed %u: %d events (%d in a slide), %d slides, %d shuffles, %d rebuilds, about box %d times, window reopened %d "
      "times, %.1f s",
      seed, n.Events, n.InSlide, n.Slides, n.Shuffles, n.Rebuilds, n.AboutShown, n.Reopened, clock.elapsed() / 1000.0);
  QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_MAIN(SoakTest)
#include "SoakTest.moc"
