#include "ui/AboutBox.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <xcb/xcb.h>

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

// On X11, a click on the window the open box blocks. Qt drops the press, and
// the window manager may keep the focus away from that window too: metacity
// gives none to a window whose modal box is minimised. AOnClick runs after
// each such click, reported by the core protocol or, as Qt asks for it, by
// the X input extension.
class TBlockedClickWatcher : public QAbstractNativeEventFilter {
public:
  TBlockedClickWatcher(QWidget* ABlocked, std::function<void()> AOnClick)
      : FBlocked(ABlocked), FOnClick(std::move(AOnClick)) {}

  bool nativeEventFilter(const QByteArray& AType, void* AMessage, qintptr*) override {
    if (AType != "xcb_generic_event_t" || !FBlocked)
      return false;
    // The press names the native window under the pointer: the blocked
    // window itself or one of its native children.
    const xcb_window_t pressed = PressedIn(static_cast<const xcb_generic_event_t*>(AMessage));
    const QWidget* target = pressed ? QWidget::find(pressed) : nullptr;
    if (target && target->window() == FBlocked)
      QTimer::singleShot(0, FBlocked, FOnClick); // once Qt is done with the press
    return false;
  }

private:
  // The window a button press was reported for; 0 for any other event.
  xcb_window_t PressedIn(const xcb_generic_event_t* AEvent) {
    const std::uint8_t type = AEvent->response_type & ~0x80;
    if (type == XCB_BUTTON_PRESS)
      return reinterpret_cast<const xcb_button_press_event_t*>(AEvent)->event;
    if (type != XCB_GE_GENERIC)
      return 0;
    // An input-extension event: the device event's fixed part, as sent.
    struct TDeviceEvent {
      std::uint8_t ResponseType, Extension;
      std::uint16_t Sequence;
      std::uint32_t Length;
      std::uint16_t EventType, DeviceId;
      std::uint32_t Time, Detail, Root, Event;
    };
    constexpr std::uint16_t InputButtonPress = 4;
    const auto* event = reinterpret_cast<const TDeviceEvent*>(AEvent);
    if (event->EventType != InputButtonPress || event->Extension != InputExtension())
      return 0;
    return event->Event;
  }

  // The input extension's major opcode, asked once; 0 where it is missing.
  std::uint8_t InputExtension() {
    if (!FInputExtension) {
      FInputExtension = 0;
      auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
      if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr) {
        static constexpr char name[] = "XInputExtension";
        xcb_query_extension_reply_t* reply =
            xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof name - 1, name), nullptr);
        if (reply && reply->present)
          FInputExtension = reply->major_opcode;
        std::free(reply);
      }
    }
    return *FInputExtension;
  }

  QPointer<QWidget> FBlocked;
  std::function<void()> FOnClick;
  std::optional<std::uint8_t> FInputExtension;
};

} // namespace

TAboutBox::TAboutBox(QWidget* AParent) : QDialog(AParent), ui(std::make_unique<Ui::TAboutBox>()) {
  // A caption bar with no caption buttons; the window description fixes the
  // client area and the caption. The window system may move and close it,
  // nothing else. Set before the controls exist: changing a window's flags
  // re-parents it, which styles every control anew.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  ui->setupUi(this);
  ApplyFlatStyle(this);
  URLImage1 = ui->URLImage1;
  fsLabel1 = ui->fsLabel1;
  URLLabel1 = ui->URLLabel1;
  fsBitBtn1 = ui->fsBitBtn1;

  KeepFrameFixed(this);
  URLImage1->SetAddress(MakerWebAddress);
  fsLabel1->setText(MakerCopyright);
  URLLabel1->setText(MakerMailAddress);
  URLLabel1->SetAddress(QStringLiteral("mailto:") + MakerMailAddress);

  connect(fsBitBtn1, &QAbstractButton::clicked, this, &TAboutBox::fsBitBtn1Click);
  // A desktop may minimise or hide the open box by itself (a shortcut, a
  // caption button its window manager adds) and leave the main window on
  // screen, blocked, looking frozen. A click there makes the desktop give the
  // main window the focus: the box answers by coming back.
  connect(qApp, &QGuiApplication::focusWindowChanged, this, &TAboutBox::ComeBackOver);
  if (AParent && QGuiApplication::platformName() == QLatin1String("xcb")) {
    FClickWatcher = std::make_unique<TBlockedClickWatcher>(AParent->window(), [this] { ComeBack(); });
    qApp->installNativeEventFilter(FClickWatcher.get());
  }
}

TAboutBox::~TAboutBox() {
  if (FClickWatcher)
    qApp->removeNativeEventFilter(FClickWatcher.get());
}

void TAboutBox::FaceControls() {
  if (FFaced)
    return;
  FFaced = true;
  // The style sheet gives every control its face and would undo a palette set
  // before it: polish first and colour afterwards.
  ensurePolished();
  QPalette pal = palette();
  pal.setColor(QPalette::Window, FlatSilver);
  setPalette(pal);

  URLImage1->SetPicture(LogoPicture());
  FitLabelOnCentreLine(fsLabel1);

  QPalette linkPal = URLLabel1->palette();
  linkPal.setColor(QPalette::WindowText, FlatGrey);
  URLLabel1->setPalette(linkPal);
  ResizeOnCentreLine(URLLabel1, URLLabel1->TextSize()); // sized to its text
}

void TAboutBox::setVisible(bool AVisible) {
  const bool wasActive = isActiveWindow();
  if (AVisible)
    FaceControls();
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

void TAboutBox::ComeBackOver(QWindow* AFocused) {
  if (AFocused && parentWidget() && AFocused == parentWidget()->window()->windowHandle())
    ComeBack();
}

void TAboutBox::ComeBack() {
  QWindow* native = windowHandle();
  if (!isVisible() || !native)
    return;
  if (native->windowStates() & Qt::WindowMinimized)
    native->setWindowStates(native->windowStates() & ~Qt::WindowMinimized);
  raise();
  activateWindow(); // an X window manager restores a minimised window it activates
  QTimer::singleShot(ActivationWait, this, &TAboutBox::ShowAnewIfRefused);
}

void TAboutBox::ShowAnewIfRefused() {
  // mutter refuses every Wayland activation whose token names no surface,
  // and Qt 6.4 never names one: the box stays minimised while the window it
  // blocks holds the focus. A window shown anew is one the desktop never
  // minimised, and it gets the focus over its focused parent. Only once the
  // activation had its chance: a desktop that honours it (KWin) keeps the box
  // where the player left it, where a new window is placed afresh.
  const QWidget* blocked = parentWidget() ? parentWidget()->window() : nullptr;
  if (!isVisible() || isActiveWindow() || !blocked || QGuiApplication::focusWindow() != blocked->windowHandle())
    return;
  // QDialog's own hiding would end the modal showing; QWidget's only takes
  // the window off the screen.
  QWidget::setVisible(false);
  QWidget::setVisible(true);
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
