#include "ui/WindowFrame.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>
#include <wayland-client.h>
#include <xcb/xcb.h>

namespace {

// The Motif window-manager hints, as every X window manager that honours them
// reads them.
constexpr std::uint32_t MwmHintsFunctions = 1U << 0;
constexpr std::uint32_t MwmHintsDecorations = 1U << 1;
constexpr std::uint32_t MwmFuncMove = 1U << 2;
constexpr std::uint32_t MwmFuncClose = 1U << 5;
constexpr std::uint32_t MwmDecorBorder = 1U << 1;
constexpr std::uint32_t MwmDecorTitle = 1U << 3;

// How long a window manager that says it answers frame-extent requests is
// given to answer one before the window is shown without its answer.
constexpr int FrameExtentsWaitMs = 1000;

bool OnX11() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool OnWayland() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

xcb_connection_t* X11Connection() {
  if (!OnX11())
    return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

template <typename T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

// The atoms already asked for on AConnection, by name. Requires the UI thread.
std::map<std::string, xcb_atom_t, std::less<>>& KnownAtoms(xcb_connection_t* AConnection) {
  static xcb_connection_t* knownOn = nullptr;
  static std::map<std::string, xcb_atom_t, std::less<>> known;
  if (knownOn != AConnection) {
    knownOn = AConnection;
    known.clear();
  }
  return known;
}

// The atoms named. The first showing waits for every round trip to the X
// server: each atom is asked for once per connection, and those not yet
// known all in one round trip. Requires the UI thread.
template <std::size_t N>
std::array<xcb_atom_t, N> InternAtoms(xcb_connection_t* AConnection, const std::array<const char*, N>& ANames) {
  auto& known = KnownAtoms(AConnection);
  std::array<std::optional<xcb_intern_atom_cookie_t>, N> cookies{};
  for (std::size_t i = 0; i < N; ++i)
    if (!known.contains(ANames[i]))
      cookies[i] = xcb_intern_atom(AConnection, 0, static_cast<std::uint16_t>(std::strlen(ANames[i])), ANames[i]);
  std::array<xcb_atom_t, N> atoms{};
  for (std::size_t i = 0; i < N; ++i) {
    if (cookies[i]) {
      const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(AConnection, *cookies[i], nullptr),
                                                    &std::free);
      if (!reply) {
        atoms[i] = XCB_ATOM_NONE; // asked again next time
        continue;
      }
      known[ANames[i]] = reply->atom;
    }
    atoms[i] = known.find(ANames[i])->second;
  }
  return atoms;
}

// The 32-bit values of AWindow's property AProperty of type AType.
std::vector<std::uint32_t> ReadCardinals(xcb_connection_t* AConnection, xcb_window_t AWindow, xcb_atom_t AProperty,
                                         xcb_atom_t AType) {
  // An error (a window gone) is taken here, not left for Qt to report.
  xcb_generic_error_t* error = nullptr;
  const XcbReply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(AConnection, xcb_get_property(AConnection, 0, AWindow, AProperty, AType, 0, 1024), &error),
      &std::free);
  std::free(error);
  if (!reply || reply->format != 32 || reply->type != AType)
    return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// The ICCCM size hints: how long they are, where the gravity sits in them and
// the flag that says it is given.
constexpr std::size_t SizeHintsLength = 18;
constexpr std::size_t SizeHintsGravity = 17;
constexpr std::uint32_t SizeHintWinGravity = 1U << 9;

// The logical coordinate, from a screen's origin, that Qt turns into the
// device pixel nearest ADevice: it rounds the logical one times ARatio.
int LogicalNear(qreal ADevice, qreal ARatio) {
  const int below = qFloor(ADevice / ARatio);
  const qreal missBelow = std::abs(qRound(below * ARatio) - ADevice);
  const qreal missAbove = std::abs(qRound((below + 1) * ARatio) - ADevice);
  return missAbove < missBelow ? below + 1 : below;
}

// Sets the gravity in AWindow's size hints, keeping the rest as written.
void SetWindowGravity(xcb_connection_t* AConnection, xcb_window_t AWindow, xcb_gravity_t AGravity) {
  std::vector<std::uint32_t> hints =
      ReadCardinals(AConnection, AWindow, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
  if (hints.size() < SizeHintsLength)
    return;
  hints[0] |= SizeHintWinGravity;
  hints[SizeHintsGravity] = AGravity;
  xcb_change_property(AConnection, XCB_PROP_MODE_REPLACE, AWindow, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                      static_cast<std::uint32_t>(hints.size()), hints.data());
}

// Qt's window flags cannot say "move and close": any close button it is
// asked for brings resizing and the window menu with it. So the hints are
// written here, over Qt's, every time the window is about to be mapped.
// Requires the atom _MOTIF_WM_HINTS.
void WriteMoveCloseHints(xcb_connection_t* AConnection, xcb_window_t AWindow, xcb_atom_t AHintsAtom) {
  if (AHintsAtom == XCB_ATOM_NONE)
    return;
  const std::array<std::uint32_t, 5> hints = {MwmHintsFunctions | MwmHintsDecorations, MwmFuncMove | MwmFuncClose,
                                              MwmDecorBorder | MwmDecorTitle, 0, 0};
  xcb_change_property(AConnection, XCB_PROP_MODE_REPLACE, AWindow, AHintsAtom, AHintsAtom, 32,
                      static_cast<std::uint32_t>(hints.size()), hints.data());
  xcb_flush(AConnection);
}

void WriteMoveCloseHints(QWidget* AWindow) {
  if (xcb_connection_t* connection = X11Connection())
    WriteMoveCloseHints(connection, static_cast<xcb_window_t>(AWindow->winId()),
                        InternAtoms<1>(connection, {"_MOTIF_WM_HINTS"})[0]);
}

// The game's caption bar, for a compositor that draws none: the title in
// full, no buttons (there are none to offer), and a drag that moves the window.
class TCaptionBar : public QWidget {
public:
  static constexpr int Height = 20;

  explicit TCaptionBar(QWidget* AWindow) : QWidget(AWindow) {
    setObjectName(QStringLiteral("Caption"));
    // A screen reader meets it before the controls: it reads as the title.
    setAccessibleName(AWindow->windowTitle());
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(0, 0, AWindow->width(), Height);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const bool active = window()->isActiveWindow();
    painter.fillRect(rect(), active ? QColor(64, 64, 64) : QColor(128, 128, 128));
    painter.setPen(active ? Qt::white : QColor(212, 208, 200));
    painter.drawText(rect(), Qt::AlignCenter, window()->windowTitle());
  }

  void mousePressEvent(QMouseEvent* AEvent) override {
    if (AEvent->button() == Qt::LeftButton && window()->windowHandle())
      window()->windowHandle()->startSystemMove();
    AEvent->accept();
  }

  bool event(QEvent* AEvent) override {
    if (AEvent->type() == QEvent::WindowActivate || AEvent->type() == QEvent::WindowDeactivate ||
        AEvent->type() == QEvent::WindowTitleChange)
      update();
    return QWidget::event(AEvent);
  }
};

// Puts the game's caption above AWindow's controls, which all move down by
// its height, and grows the window by as much: the client area keeps its
// size and its places.
void AddCaptionBar(QWidget* AWindow) {
  for (QObject* child : AWindow->children()) {
    auto* control = qobject_cast<QWidget*>(child);
    if (control && !control->isWindow())
      control->move(control->pos() + QPoint(0, TCaptionBar::Height));
  }
  new TCaptionBar(AWindow);
  AWindow->setFixedSize(AWindow->width(), AWindow->height() + TCaptionBar::Height);
  // Qt's own title bar would draw minimise, maximise and close whatever the
  // window asks for, and clip the title of a narrow window.
  AWindow->setWindowFlag(Qt::FramelessWindowHint, true);
}

// Watches one fixed-size window for what the window system does to it.
class TFrameKeeper : public QObject {
public:
  explicit TFrameKeeper(QWidget* AWindow) : QObject(AWindow), FWindow(AWindow) {}

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AWatched == FWatched) {
      // The window system's word on the state reaches the native window
      // always, the widget only when it differs from what the program asked.
      if (AEvent->type() == QEvent::WindowStateChange && AEvent->spontaneous())
        NoteFullSize();
      return false;
    }
    if (AWatched != FWindow)
      return false;
    switch (AEvent->type()) {
    case QEvent::Show: // sent before the native window is mapped
      WriteMoveCloseHints(FWindow);
      KeepSizeStepsOnFixedSize();
      LetCompositorSizeRule();
      if (FWindow->windowHandle() && FWatched != FWindow->windowHandle()) {
        FWatched = FWindow->windowHandle();
        FWatched->installEventFilter(this);
      }
      break;
    case QEvent::Paint:
      if (FGiveBackAfterPaint) {
        // The paint is committed on its way out; the compositor holds the
        // window to its full-size state from then on, and can be asked out.
        FGiveBackAfterPaint = false;
        QTimer::singleShot(0, FWindow, [this] { GiveBackFullSize(); });
      }
      break;
    case QEvent::Resize:
      KeepFixedSize();
      break;
    default:
      break;
    }
    return false;
  }

private:
  static constexpr Qt::WindowStates FullSize = Qt::WindowMaximized | Qt::WindowFullScreen;

  QSize FixedSize() const { return FWindow->minimumSize(); }

  // At a fractional scale Qt asks for size steps of whole device pixels
  // counted from a base size of its own (two from -2 at 1.5), and the window
  // managers that keep to steps (metacity, marco) grow an odd-sized window by
  // a pixel past its largest size: its frame then sits off the centre it was
  // placed on. Steps counted from the fixed size itself allow that size.
  // Only X11 has size steps; other platforms would warn of a hint they lack.
  void KeepSizeStepsOnFixedSize() {
    if (OnX11())
      FWindow->setBaseSize(FixedSize());
  }

  // Equal least and largest sizes tell a compositor that the window neither
  // grows nor shrinks: mutter then offers neither maximise nor resize. Weston
  // maximises such a window all the same and ends the client unless it then
  // takes exactly the size it said. There alone the native window may take
  // any size, the widget's own bounds staying what its description says, and
  // this keeper brings it back.
  void LetCompositorSizeRule() {
    if (!CompositorEndsWindowsOffFullSize() || !FWindow->windowHandle())
      return;
    FWindow->windowHandle()->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  }

  // Maximised or full screen, by a caption button, a key of the desktop's or
  // the compositor's own choice. A compositor answers a request to leave the
  // state only once the window has shown itself in it, so the request waits
  // for the next paint.
  void NoteFullSize() {
    if (!(FWatched->windowStates() & FullSize))
      return;
    FRestoring = OnWayland();
    FGiveBackAfterPaint = true;
    FWindow->update();
  }

  // Asks for the normal state, in which the window returns to its fixed size.
  void GiveBackFullSize() {
    if (FWindow->windowState() & FullSize)
      FWindow->setWindowState(FWindow->windowState() & ~FullSize);
  }

  // A size the compositor asked for in the normal state, as when the frame is
  // dragged, is a largest size the window may take: back to the fixed one.
  // While the way back from a full-size state is under way, the compositor
  // still holds the window to the size of that state.
  void KeepFixedSize() {
    if (!OnWayland() || FWindow->minimumSize() != FWindow->maximumSize())
      return;
    if (FWindow->size() == FixedSize()) {
      FRestoring = false;
      return;
    }
    if (FRestoring || (FWindow->windowState() & FullSize))
      return;
    FWindow->resize(FixedSize());
  }

  QWidget* FWindow;
  QPointer<QWindow> FWatched;
  bool FRestoring = false;
  bool FGiveBackAfterPaint = false;
};

} // namespace

void KeepFrameFixed(QWidget* AWindow) {
  if (OnWayland() && !CompositorDrawsCaptions())
    AddCaptionBar(AWindow);
  AWindow->installEventFilter(new TFrameKeeper(AWindow));
}

QRect ClientArea(const QWidget* AWindow) {
  const auto* caption = dynamic_cast<const TCaptionBar*>(
      AWindow->findChild<const QWidget*>(QStringLiteral("Caption"), Qt::FindDirectChildrenOnly));
  return caption ? AWindow->rect().adjusted(0, caption->height(), 0, 0) : AWindow->rect();
}

namespace {

// The few libwayland calls the caption question needs, looked up at run time
// rather than linked: a game on X11 then never loads libwayland, and on
// Wayland it is already in the process, loaded by Qt's platform plugin.
struct TWaylandCalls {
  wl_display* (*Connect)(const char*) = nullptr;
  void (*Disconnect)(wl_display*) = nullptr;
  int (*Roundtrip)(wl_display*) = nullptr;
  wl_proxy* (*MarshalFlags)(wl_proxy*, std::uint32_t, const wl_interface*, std::uint32_t, std::uint32_t, ...) = nullptr;
  std::uint32_t (*Version)(wl_proxy*) = nullptr;
  int (*AddListener)(wl_proxy*, void (**)(void), void*) = nullptr;
  void (*Destroy)(wl_proxy*) = nullptr;
  const wl_interface* RegistryInterface = nullptr;

  // Empty when libwayland-client cannot be loaded or lacks a call.
  static std::optional<TWaylandCalls> Load() {
    void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
      library = dlopen("libwayland-client.so.0", RTLD_LAZY);
    if (!library)
      return std::nullopt;
    TWaylandCalls calls;
    const auto find = [library](auto& ACall, const char* AName) {
      ACall = reinterpret_cast<std::remove_reference_t<decltype(ACall)>>(dlsym(library, AName));
      return ACall != nullptr;
    };
    // The library stays loaded: Qt's plugin holds it anyway.
    if (!find(calls.Connect, "wl_display_connect") || !find(calls.Disconnect, "wl_display_disconnect") ||
        !find(calls.Roundtrip, "wl_display_roundtrip") || !find(calls.MarshalFlags, "wl_proxy_marshal_flags") ||
        !find(calls.Version, "wl_proxy_get_version") || !find(calls.AddListener, "wl_proxy_add_listener") ||
        !find(calls.Destroy, "wl_proxy_destroy") || !find(calls.RegistryInterface, "wl_registry_interface"))
      return std::nullopt;
    return calls;
  }
};

// What the Wayland compositor offers, read from its registry once, on a
// connection of the game's own: Qt keeps the registry of its connection to
// itself. All false off Wayland or where it cannot be read.
struct TCompositorOffers {
  bool Decorations = false; // xdg-decoration: it draws the captions
  bool Weston = false;      // one of weston's own interfaces

  static const TCompositorOffers& Get() {
    static const TCompositorOffers offers = OnWayland() ? Read() : TCompositorOffers{};
    return offers;
  }

private:
  static TCompositorOffers Read() {
    TCompositorOffers offers;
    const std::optional<TWaylandCalls> wl = TWaylandCalls::Load();
    wl_display* display = wl ? wl->Connect(nullptr) : nullptr;
    if (!display)
      return offers;
    static const wl_registry_listener listener = {
        [](void* AOffers, wl_registry*, std::uint32_t, const char* AInterface, std::uint32_t) {
          auto* offers = static_cast<TCompositorOffers*>(AOffers);
          if (std::strcmp(AInterface, "zxdg_decoration_manager_v1") == 0)
            offers->Decorations = true;
          if (std::strncmp(AInterface, "weston_", 7) == 0)
            offers->Weston = true;
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    auto* asDisplay = reinterpret_cast<wl_proxy*>(display);
    // What wl_display_get_registry and wl_registry_add_listener do inline.
    wl_proxy* registry =
        wl->MarshalFlags(asDisplay, WL_DISPLAY_GET_REGISTRY, wl->RegistryInterface, wl->Version(asDisplay), 0, nullptr);
    if (registry) {
      wl->AddListener(registry, reinterpret_cast<void (**)(void)>(const_cast<wl_registry_listener*>(&listener)),
                      &offers);
      wl->Roundtrip(display);
      wl->Destroy(registry);
    }
    wl->Disconnect(display);
    return offers;
  }
};

} // namespace

bool CompositorDrawsCaptions() {
  return TCompositorOffers::Get().Decorations;
}

bool CompositorEndsWindowsOffFullSize() {
  return TCompositorOffers::Get().Weston;
}

QPoint CentredClientCorner(const QRect& AArea, const QPoint& AOrigin, const QSize& AClient, const QMargins& AFrame,
                           qreal ARatio, qreal ABias) {
  const auto place = [ARatio, ABias](int AAreaStart, int AAreaLength, int AOrigin, int AClient, int ABefore,
                                     int AAfter) {
    const int outer = qRound(AClient * ARatio) + ABefore + AAfter;
    const qreal start = (AAreaStart - AOrigin) * ARatio + std::max(0.0, (AAreaLength * ARatio - outer) / 2);
    return AOrigin + LogicalNear(start + ABefore + ABias, ARatio);
  };
  return {place(AArea.x(), AArea.width(), AOrigin.x(), AClient.width(), AFrame.left(), AFrame.right()),
          place(AArea.y(), AArea.height(), AOrigin.y(), AClient.height(), AFrame.top(), AFrame.bottom())};
}

QPoint CentredFrameCorner(const QRect& AArea, const QSize& AFrameSize) {
  return CentredClientCorner(AArea, AArea.topLeft(), AFrameSize, {}, 1.0, 0.0);
}

namespace {

// The atoms a frame-extent request uses, in one round trip.
struct TFrameAtoms {
  xcb_atom_t Hints, Request, Extents, Supported, Check;
};

TFrameAtoms FrameAtoms(xcb_connection_t* AConnection) {
  const auto [hints, request, extents, supported, check] =
      InternAtoms<5>(AConnection, {"_MOTIF_WM_HINTS", "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS",
                                   "_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK"});
  return {hints, request, extents, supported, check};
}

// Whether a window manager runs on ARoot that says it answers frame-extent
// requests. Only one that says so is asked, so that a bare X server costs no
// wait; and only a living one: a window manager that ended leaves its list
// on the root, and would keep the first showing waiting for a second. A
// living one's check window names itself.
bool AnswersFrameRequests(xcb_connection_t* AConnection, xcb_window_t ARoot, const TFrameAtoms& AAtoms) {
  if (AAtoms.Request == XCB_ATOM_NONE || AAtoms.Extents == XCB_ATOM_NONE || ARoot == XCB_WINDOW_NONE)
    return false;
  const std::vector<std::uint32_t> check = ReadCardinals(AConnection, ARoot, AAtoms.Check, XCB_ATOM_WINDOW);
  if (check.size() != 1 || ReadCardinals(AConnection, check[0], AAtoms.Check, XCB_ATOM_WINDOW) != check)
    return false;
  const std::vector<std::uint32_t> features = ReadCardinals(AConnection, ARoot, AAtoms.Supported, XCB_ATOM_ATOM);
  return std::find(features.begin(), features.end(), AAtoms.Request) != features.end();
}

void RequestFrameExtents(xcb_connection_t* AConnection, xcb_window_t ARoot, xcb_window_t AWindow,
                         const TFrameAtoms& AAtoms) {
  xcb_delete_property(AConnection, AWindow, AAtoms.Extents);
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = AWindow;
  message.type = AAtoms.Request;
  xcb_send_event(AConnection, 0, ARoot, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(AConnection);
}

// The window manager's answer to a request for AWindow, waited for; empty if
// none comes.
QMargins AwaitFrameExtents(xcb_connection_t* AConnection, xcb_window_t AWindow, const TFrameAtoms& AAtoms) {
  QElapsedTimer waited;
  waited.start();
  // A window manager at ease answers within a millisecond or two: looked for
  // often at first, then less.
  unsigned long pause = 100; // microseconds
  while (waited.elapsed() < FrameExtentsWaitMs) {
    const std::vector<std::uint32_t> sides = ReadCardinals(AConnection, AWindow, AAtoms.Extents, XCB_ATOM_CARDINAL);
    if (sides.size() == 4) // left, right, top, bottom
      return {static_cast<int>(sides[0]), static_cast<int>(sides[2]), static_cast<int>(sides[1]),
              static_cast<int>(sides[3])};
    QThread::usleep(pause);
    pause = std::min(pause * 2, 4000UL);
  }
  return {};
}

// An unmapped stand-in for the main window that the window manager was asked
// about before the windows were built; none once its answer has been used.
struct TFrameAhead {
  xcb_connection_t* Connection = nullptr;
  xcb_window_t Window = XCB_WINDOW_NONE;
  xcb_window_t Root = XCB_WINDOW_NONE;
};

TFrameAhead& FrameAhead() {
  static TFrameAhead ahead;
  return ahead;
}

// The answer about the stand-in, when AWindow is a main window on the same
// connection and root; the stand-in is gone afterwards either way.
std::optional<QMargins> TakeFrameAhead(QWidget* AWindow, xcb_connection_t* AConnection, xcb_window_t ARoot,
                                       const TFrameAtoms& AAtoms) {
  TFrameAhead& ahead = FrameAhead();
  if (ahead.Window == XCB_WINDOW_NONE || AWindow->windowType() != Qt::Window)
    return std::nullopt;
  std::optional<QMargins> frame;
  if (ahead.Connection == AConnection && ahead.Root == ARoot)
    frame = AwaitFrameExtents(AConnection, ahead.Window, AAtoms);
  if (ahead.Connection == AConnection)
    xcb_destroy_window(AConnection, ahead.Window);
  ahead = {};
  return frame;
}

} // namespace

void AskMainFrameAhead() {
  xcb_connection_t* connection = X11Connection();
  if (!connection || FrameAhead().Window != XCB_WINDOW_NONE)
    return;
  // Qt's windows live on the connection's first screen.
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen)
    return;
  const TFrameAtoms atoms = FrameAtoms(connection);
  if (!AnswersFrameRequests(connection, screen->root, atoms))
    return;
  // What the window manager draws follows the window's kind and what it may
  // do: a normal window that may only be moved and closed, as the main
  // window will say it is.
  const auto [type, normal] = InternAtoms<2>(connection, {"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL"});
  const xcb_window_t window = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  if (type != XCB_ATOM_NONE && normal != XCB_ATOM_NONE)
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 1, &normal);
  WriteMoveCloseHints(connection, window, atoms.Hints);
  RequestFrameExtents(connection, screen->root, window, atoms);
  FrameAhead() = {connection, window, screen->root};
}

QMargins ExpectedFrameMargins(QWidget* AWindow) {
  xcb_connection_t* connection = X11Connection();
  if (!connection)
    return {};
  const auto window = static_cast<xcb_window_t>(AWindow->winId());
  // All asked for in one round trip to the server.
  const xcb_query_tree_cookie_t tree = xcb_query_tree(connection, window);
  const TFrameAtoms atoms = FrameAtoms(connection);
  const XcbReply<xcb_query_tree_reply_t> treeReply(xcb_query_tree_reply(connection, tree, nullptr), &std::free);
  const xcb_window_t root = treeReply ? treeReply->root : xcb_window_t{XCB_WINDOW_NONE};
  // The frame a window manager draws follows the hints: they go first.
  WriteMoveCloseHints(connection, window, atoms.Hints);
  // The main window's answer has most likely come while it was built.
  if (const std::optional<QMargins> ahead = TakeFrameAhead(AWindow, connection, root, atoms))
    return *ahead;
  if (!AnswersFrameRequests(connection, root, atoms))
    return {};
  RequestFrameExtents(connection, root, window, atoms);
  return AwaitFrameExtents(connection, window, atoms);
}

void ShowFrameCentred(QWidget* AWindow, const QScreen* AScreen, const std::function<void()>& AShow) {
  if (!AScreen || OnWayland()) {
    AShow();
    return;
  }
  xcb_connection_t* connection = X11Connection();
  const QMargins frame = ExpectedFrameMargins(AWindow);
  // A window manager that does not tell its borders beforehand (KWin) is
  // asked to centre the frame itself: centre gravity has it put the frame's
  // centre where the client area's was asked to be. Openbox would place such
  // a frame some 19 px low, hence its borders first where it tells them.
  const bool byGravity = connection && frame.isNull();
  // One that centres the frame halves it in device pixels and drops the half
  // pixel of an odd one: the client area's centre is then aimed a quarter
  // pixel past the area's, between the two places the frame may land.
  const QPoint corner =
      CentredClientCorner(AScreen->availableGeometry(), AScreen->geometry().topLeft(), AWindow->size(), frame,
                          AWindow->devicePixelRatioF(), byGravity ? 0.25 : 0.0);
  // The client area's place, which the window manager keeps as it is and
  // draws the frame around, or centres the frame on.
  AWindow->setGeometry(QRect(corner, AWindow->size()));
  if (!byGravity) {
    AShow();
    return;
  }
  // Qt writes its own gravity into the size hints as it maps the window, and
  // the window manager reads them as it learns of the map: they are amended
  // in between, with the server held from before the map until then.
  const auto window = static_cast<xcb_window_t>(AWindow->winId());
  xcb_grab_server(connection);
  AShow();
  SetWindowGravity(connection, window, XCB_GRAVITY_CENTER);
  xcb_ungrab_server(connection);
  xcb_flush(connection);
}
