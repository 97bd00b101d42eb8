#include "ui/MainWindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>

#include "core/Random.h"
#include "core/Shuffle.h"
#include "ui/FlatControls.h"
#include "ui/WaveSound.h"
#include "ui/WindowFrame.h"
#include "ui/ui_MainWindow.h"

TMainWindow::TMainWindow(QWidget* AParent) : QWidget(AParent), ui(std::make_unique<Ui::TMainWindow>()) {
  // A caption bar with no caption buttons; the window description fixes the
  // client area and the caption. The window system may move and close it,
  // nothing else. Set before the controls exist: changing a window's flags
  // re-parents it, which styles every control anew.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  ui->setupUi(this);
  ApplyFlatStyle(this);
  Panel1 = ui->Panel1;
  UpDown1 = ui->UpDown1;
  Nivel = ui->Nivel;
  Esquema = ui->Esquema;
  Baralhar = ui->Baralhar;
  Sair = ui->Sair;
  fsBitBtn1 = ui->fsBitBtn1;
  fsLabel1 = ui->fsLabel1;
  Movimentos = ui->Movimentos;

  KeepFrameFixed(this);

  Nivel->ShowUnselected(QStringLiteral("3 x 3"));
  // Polish first: the style sheet would undo a palette set earlier, and its
  // font is what the labels will show.
  ensurePolished();
  QPalette pal = Panel1->palette();
  pal.setColor(QPalette::Window, FlatSilver); // handed on to every board
  Panel1->setPalette(pal);
  for (TFlatLabel* label : {fsLabel1, Movimentos})
    FitLabelOnCentreLine(label);

  w1 = new TWaveSound(this);
  w1->setObjectName(QStringLiteral("w1"));
  w1->SetWaveResource(QStringLiteral(":/sounds/solved.wav"));

  connect(Nivel, &TFlatComboBox::Change, this, [this] {
    // A rebuild that waits for a slide takes the item the box reported when
    // it changed: typing later in the same slide unselects the pick again.
    const int index = Nivel->ItemIndex();
    RunOrDefer([this, index] { NivelChange(index); });
  });
  connect(Esquema, &TFlatRadioGroup::Click, this, [this] { RunOrDefer([this] { EsquemaClick(); }); });
  connect(Baralhar, &QAbstractButton::clicked, this, [this] { RunOrDefer([this] { BaralharClick(); }); });
  connect(Sair, &QAbstractButton::clicked, this, [this] { RunOrDefer([this] { SairClick(); }); });
  connect(fsBitBtn1, &QAbstractButton::clicked, this, [this] { RunOrDefer([this] { fsBitBtn1Click(); }); });

  for (QWidget* w : {static_cast<QWidget*>(Baralhar), static_cast<QWidget*>(Sair), static_cast<QWidget*>(fsBitBtn1),
                     static_cast<QWidget*>(Esquema)})
    w->installEventFilter(this);

  FormCreate();
  Nivel->setFocus(Qt::OtherFocusReason);
}

TMainWindow::~TMainWindow() {
  // The children die in QWidget's destructor, after this class is gone, and
  // some report changes as they go: cut every line back to this window first.
  if (FBoard)
    FBoard->FOnMove = nullptr;
  for (QObject* child : findChildren<QObject*>())
    QObject::disconnect(child, nullptr, this, nullptr);
}

void TMainWindow::setVisible(bool AVisible) {
  if (AVisible && !FPlaced) {
    // Centred on its screen when first shown, frame and all.
    FPlaced = true;
    const auto show = [this] { QWidget::setVisible(true); };
    ShowFrameCentred(this, screen(), show);
    return;
  }
  QWidget::setVisible(AVisible);
}

void TMainWindow::FormCreate() {
  FCols = 3;
  FRows = 3;
  RandomSeed = 12345;
  NivelChange();
}

void TMainWindow::NivelChange() {
  NivelChange(Nivel->ItemIndex());
}

void TMainWindow::NivelChange(int AItemIndex) {
  if (FBoard) {
    delete FBoard;
    FBoard = nullptr;
  }
  static constexpr std::int32_t Sizes[] = {3, 4, 5, 6, 7, 8, 9, 10};
  if (AItemIndex >= 0 && AItemIndex < static_cast<int>(std::size(Sizes))) {
    FCols = Sizes[AItemIndex];
    FRows = Sizes[AItemIndex];
  }
  FBoard = new TSliderBoard(Panel1, FCols, FRows);
  FBoard->FOnMove = [this](TBoardModel*) { UpdateMoves(); };
  connect(FBoard, &TSliderBoard::ClickedAtGoal, w1, &TWaveSound::Play);
  connect(FBoard, &TSliderBoard::ClickFinished, this, [this] {
    if (!FDeferred.empty() && !FDrainPosted) {
      FDrainPosted = true;
      QTimer::singleShot(0, this, &TMainWindow::RunDeferred);
    }
  });
  FBoard->installEventFilter(this);
  EsquemaClick();
  // Shown once whatever follows boards has taken it up: a screen reader
  // meets it described, with nothing to tell of it afterwards.
  emit BoardCreated(FBoard);
  FBoard->show();
}

void TMainWindow::EsquemaClick() {
  const int scheme = Esquema->ItemIndex();
  FBoard->FScheme = (scheme >= gsNormal && scheme <= gsSpiral) ? scheme : gsNormal;
  FBoard->ResetToGoal();
}

void TMainWindow::BaralharClick() {
  QWidget* focus = focusWidget();
  Nivel->setEnabled(false);
  FBoard->BeginShuffle();
  ShuffleBoard(*FBoard, static_cast<std::int16_t>(UpDown1->value()));
  FBoard->EndShuffle();
  Nivel->setEnabled(true);
  if (focus && focus != focusWidget()) // disabling Nivel may have moved it
    focus->setFocus(Qt::OtherFocusReason);
  FBoard->FMoves = 0;
  UpdateMoves();
}

void TMainWindow::SairClick() {
  close();
}

void TMainWindow::fsBitBtn1Click() {
  if (FAboutBox)
    FAboutBox->exec();
}

void TMainWindow::UpdateMoves() {
  Movimentos->setText(QString::number(FBoard ? FBoard->FMoves : 0));
}

void TMainWindow::RunOrDefer(std::function<void()> AAction) {
  // A slide dispatches input while it animates. Anything that would rebuild,
  // reset or reshuffle the board under it, or open a modal loop inside it,
  // waits until the slide has finished, in the order it arrived.
  if (SlideRunning() || !FDeferred.empty()) {
    FDeferred.push_back(std::move(AAction));
    if (!SlideRunning() && !FDrainPosted) {
      FDrainPosted = true;
      QTimer::singleShot(0, this, &TMainWindow::RunDeferred);
    }
    return;
  }
  AAction();
}

void TMainWindow::RunDeferred() {
  FDrainPosted = false;
  while (!FDeferred.empty()) {
    if (SlideRunning())
      return; // the slide's end posts the next attempt
    auto action = std::move(FDeferred.front());
    FDeferred.pop_front();
    action();
  }
}

void TMainWindow::closeEvent(QCloseEvent* AEvent) {
  if (SlideRunning()) {
    // Closed from the window system in mid-slide: leave like Sair, once the
    // slide is over.
    AEvent->ignore();
    RunOrDefer([this] { SairClick(); });
    return;
  }
  // The player has left: what still waited for the slide runs no more, be it
  // the about box over a closed window or a second exit.
  FDeferred.clear();
  AEvent->accept();
}

bool TMainWindow::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AEvent->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(AEvent);
    const bool next = key->key() == Qt::Key_Right || key->key() == Qt::Key_Down;
    const bool prev = key->key() == Qt::Key_Left || key->key() == Qt::Key_Up;
    if ((next || prev) && AWatched->isWidgetType()) {
      MoveRingFocus(static_cast<QWidget*>(AWatched), next);
      return true;
    }
  }
  return QWidget::eventFilter(AWatched, AEvent);
}

bool TMainWindow::FocusAlong(const std::vector<QWidget*>& ARing, int AAt, bool ANext) {
  const auto count = static_cast<int>(ARing.size());
  const int from = AAt >= 0 ? AAt : (ANext ? -1 : count);
  for (int step = 1; step <= count; ++step) {
    QWidget* candidate = ARing[static_cast<std::size_t>(((from + (ANext ? step : -step)) % count + count) % count)];
    if (candidate->isVisible() && candidate->isEnabled()) {
      candidate->setFocus(ANext ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return false;
}

void TMainWindow::MoveRingFocus(QWidget* AFrom, bool ANext) {
  // The arrow keys walk every visible, enabled control in tab order, the
  // scheme group's frame and the board included, wrapping around.
  std::vector<QWidget*> ring = {Nivel, Esquema, Baralhar, Sair, fsBitBtn1};
  if (FBoard)
    ring.push_back(FBoard);
  const auto at = std::find(ring.begin(), ring.end(), AFrom);
  FocusAlong(ring, at == ring.end() ? 0 : static_cast<int>(at - ring.begin()), ANext);
}

bool TMainWindow::focusNextPrevChild(bool ANext) {
  // Tab visits the selected scheme item only, not its frame or the board.
  QWidget* scheme = Esquema->Item(Esquema->ItemIndex());
  std::vector<QWidget*> order = {Nivel, scheme ? scheme : Esquema, Baralhar, Sair, fsBitBtn1};
  QWidget* current = focusWidget();
  int at = -1;
  for (int i = 0; i < static_cast<int>(order.size()); ++i)
    if (current &&
        (order[static_cast<std::size_t>(i)] == current || order[static_cast<std::size_t>(i)]->isAncestorOf(current)))
      at = i;
  if (at < 0 && current && (current == Esquema || Esquema->isAncestorOf(current)))
    at = 1;
  if (at < 0 && current && FBoard && current == FBoard)
    at = static_cast<int>(order.size()) - 1; // the board sits at the end of the ring
  return FocusAlong(order, at, ANext);
}
