// The main window: size and order selectors, shuffle, move counter, about and
// exit, around the one board on show.
#pragma once

#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "ui/SliderBoard.h"

namespace Ui {
class TMainWindow;
}
class TWaveSound;
class QDialog;
class QSpinBox;
class TFlatButton;
class TFlatComboBox;
class TFlatLabel;
class TFlatRadioGroup;

class TMainWindow : public QWidget {
  Q_OBJECT
public:
  explicit TMainWindow(QWidget* AParent = nullptr);
  ~TMainWindow() override;

  // Shown the first time: its frame centred on its screen.
  void setVisible(bool AVisible) override;

  // The box fsBitBtn1 shows modally; made as this window's child, it goes
  // with it.
  void SetAboutBox(QDialog* AAboutBox) { FAboutBox = AAboutBox; }

  void NivelChange();
  // The same for the item AItemIndex, as reported when the box changed.
  void NivelChange(int AItemIndex);
  void EsquemaClick();
  void BaralharClick();
  void SairClick();
  void fsBitBtn1Click();
  void UpdateMoves();

  // Whether actions wait for a running slide to end.
  bool HasDeferred() const { return !FDeferred.empty(); }

  TSliderBoard* FBoard = nullptr;
  std::int32_t FCols = 0;
  std::int32_t FRows = 0;

  // The controls, by their object names.
  QFrame* Panel1 = nullptr;           // hidden placeholder each board takes its place and colour from
  QSpinBox* UpDown1 = nullptr;        // hidden; the shuffle's walk length per pass
  TFlatComboBox* Nivel = nullptr;     // board size
  TFlatRadioGroup* Esquema = nullptr; // goal order
  TFlatButton* Baralhar = nullptr;    // shuffle
  TFlatButton* Sair = nullptr;        // exit
  TFlatButton* fsBitBtn1 = nullptr;   // "Velzor": opens the about box
  TFlatLabel* fsLabel1 = nullptr;     // the caption "Movimentos:"
  TFlatLabel* Movimentos = nullptr;   // the move count
  TWaveSound* w1 = nullptr;           // the solved chime

signals:
  // A new board is about to show (also the first one), at its goal.
  void BoardCreated(TSliderBoard* ABoard);

protected:
  void closeEvent(QCloseEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  bool focusNextPrevChild(bool ANext) override;

private:
  void FormCreate();
  // Runs AAction now, or after the slide being animated has ended.
  void RunOrDefer(std::function<void()> AAction);
  void RunDeferred();
  bool SlideRunning() const { return FBoard && FBoard->Busy(); }
  void MoveRingFocus(QWidget* AFrom, bool ANext);
  // Focuses the first visible, enabled control of ARing after (ANext) or
  // before position AAt, wrapping around. AAt -1 is a place outside the ring:
  // the walk starts at its first control going forward, at its last going
  // back. Whether a control took the focus.
  static bool FocusAlong(const std::vector<QWidget*>& ARing, int AAt, bool ANext);

  std::unique_ptr<Ui::TMainWindow> ui;
  QDialog* FAboutBox = nullptr;
  std::deque<std::function<void()>> FDeferred;
  bool FDrainPosted = false;
  bool FPlaced = false;
};
