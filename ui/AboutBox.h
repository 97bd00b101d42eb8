// The about box: the maker's logo, copyright line and e-mail address, with the
// logo and the address opening the maker's web site and a new mail. One box is
// made at start-up and shown modally by the main window's about button as
// often as the player asks; closing only hides it.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TAboutBox;
}
class TFlatButton;
class TFlatLabel;
class TUrlImage;
class TUrlLabel;
class QAbstractNativeEventFilter;
class QWindow;

class TAboutBox : public QDialog {
  Q_OBJECT
public:
  explicit TAboutBox(QWidget* AParent = nullptr);
  ~TAboutBox() override;

  // Shown: centred on the screen the first time, then where it was left, with
  // the focus on "Fechar". Hidden: the main window becomes active again.
  void setVisible(bool AVisible) override;

  // "Fechar": ends the modal showing with the cancel result.
  void fsBitBtn1Click();

  // The controls, by their names.
  TUrlImage* URLImage1 = nullptr;   // the logo, a link to the maker's web site
  TFlatLabel* fsLabel1 = nullptr;   // the copyright line
  TUrlLabel* URLLabel1 = nullptr;   // the e-mail address, a mailto: link
  TFlatButton* fsBitBtn1 = nullptr; // "Fechar"

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  // Polishes the box and gives its controls what depends on their face: the
  // colours the style sheet would undo, the logo, the sizes that follow the
  // text. Done once, before the box is first shown, not at start-up: the
  // link's bold face and the logo's image reader cost the game's start
  // several milliseconds for a box many games never open.
  void FaceControls();
  // Brings the open box back over the window it blocks when AFocused is that
  // window: the desktop gave it the focus, so the player turned to it.
  void ComeBackOver(QWindow* AFocused);
  // Brings the open box back to the front, active, if the desktop minimised
  // or hid it.
  void ComeBack();
  // Shows the box again as a new window when the desktop left it out of
  // reach after ComeBack.
  void ShowAnewIfRefused();
  // How long the desktop has to honour ComeBack's activation.
  static constexpr int ActivationWait = 300; // ms

  std::unique_ptr<Ui::TAboutBox> ui;
  std::unique_ptr<QAbstractNativeEventFilter> FClickWatcher;
  bool FPlaced = false;
  bool FFaced = false;
};
