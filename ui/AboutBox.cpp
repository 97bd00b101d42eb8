#include "ui/AboutBox.h"

#include <QImage>
#include <QKeyEvent>
#include <QScreen>

#include "ui/AboutInfo.h"
#include "ui/FlatControls.h"
#include "ui/UrlControls.h"
#include "ui/WindowFrame.h"
#include "ui/ui_AboutBox.h"

namespace {

// The logo with its white turned see-through, so the box's silver shows around
// the lettering whether or not the file itself marks white as transparent.
QPixmap LogoPicture() {
  QImage logo = QImage(QStringLiteral(":/images/logo.gif")).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < logo.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(logo.scanLine(y));
    for (int x = 0; x < logo.width(); ++x)
      if (qRed(line[x]) == 255 && qGreen(line[x]) == 255 && qBlue(line[x]) == 255)
        line[x] = qRgba(0, 0, 0, 0);
  }
  return QPixmap::fromImage(logo);
}

} // namespace

TAboutBox::TAboutBox(QWidget* AParent) : QDialog(AParent), ui(std::make_unique<Ui::TAboutBox>()) {
  ui->setupUi(this);
  ApplyFlatStyle(this);
  URLImage1 = ui->URLImage1;
  fsLabel1 = ui->fsLabel1;
  URLLabel1 = ui->URLLabel1;
  fsBitBtn1 = ui->fsBitBtn1;

  // A caption bar with no caption buttons; the window description fixes the
  // client area and the caption. The window system may move and close it,
  // nothing else.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  KeepFrameFixed(this);
  // The style sheet gives every control its face; a polish would undo a
  // palette set before it, so polish first and colour afterwards.
  ensurePolished();
  QPalette pal = palette();
  pal.setColor(QPalette::Window, FlatSilver);
  setPalette(pal);

  URLImage1->SetPicture(LogoPicture());
  URLImage1->SetAddress(MakerWebAddress);

  fsLabel1->setText(MakerCopyright);
  FitLabelOnCentreLine(fsLabel1);

  QPalette linkPal = URLLabel1->palette();
  linkPal.setColor(QPalette::WindowText, FlatGrey);
  URLLabel1->setPalette(linkPal);
  URLLabel1->setText(MakerMailAddress);
  URLLabel1->SetAddress(QStringLiteral("mailto:") + MakerMailAddress);
  ResizeOnCentreLine(URLLabel1, URLLabel1->TextSize()); // sized to its text

  connect(fsBitBtn1, &QAbstractButton::clicked, this, &TAboutBox::fsBitBtn1Click);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::setVisible(bool AVisible) {
  const bool wasActive = isActiveWindow();
  if (AVisible && !FPlaced) {
    // Centred on the main window's screen the first time, where QDialog would
    // centre it over the main window. From then on Qt shows it wherever the
    // player last dragged it, also after hiding drops the native window.
    FPlaced = true;
    const auto show = [this] { QDialog::setVisible(true); };
    ShowFrameCentred(this, parentWidget() ? parentWidget()->screen() : screen(), show);
  } else {
    QDialog::setVisible(AVisible);
  }
  if (AVisible) {
    fsBitBtn1->setFocus(Qt::ActiveWindowFocusReason);
  } else if (wasActive && parentWidget()) {
    // Back to the window the box was shown over, with the focus it had, also
    // where no window manager hands the activation back.
    parentWidget()->window()->activateWindow();
  }
}

void TAboutBox::fsBitBtn1Click() {
  reject();
}

void TAboutBox::keyPressEvent(QKeyEvent* AEvent) {
  // Only "Fechar" and the window's close request end the box; QDialog would
  // also reject on Escape.
  if (AEvent->matches(QKeySequence::Cancel)) {
    AEvent->accept();
    return;
  }
  QDialog::keyPressEvent(AEvent);
}
