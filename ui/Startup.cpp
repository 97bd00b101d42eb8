#include "ui/Startup.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QIcon>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "ui/Unit3.h"
#include "ui/uQuintaveo.h"

namespace {

QStringList GTriedPlatforms;
QtMessageHandler GPrevious = nullptr;
// The real standard error while the connection's output is held back, or -1.
int GStderr = -1;

// The environment variable's value, or an empty string.
QString Env(const char* AName) {
  return QString::fromLocal8Bit(qgetenv(AName));
}

// What the platform plugin APlatform would have connected to, for the player.
QString DisplayOf(const QString& APlatform) {
  if (APlatform == QLatin1String("xcb")) {
    const QString display = Env("DISPLAY");
    return display.isEmpty() ? QStringLiteral("um ecrã X (DISPLAY não está definido)")
                             : QStringLiteral("o ecrã X \"%1\"").arg(display);
  }
  if (APlatform.startsWith(QLatin1String("wayland"))) {
    const QString socket = Env("WAYLAND_DISPLAY");
    // libwayland's own default when nothing names the socket.
    return QStringLiteral("o ecrã Wayland \"%1\"").arg(socket.isEmpty() ? QStringLiteral("wayland-0") : socket);
  }
  return QStringLiteral("a plataforma gráfica \"%1\"").arg(APlatform);
}

// The one line said when no window system could be reached.
QString NoDisplayLine() {
  QStringList places;
  for (const QString& platform : GTriedPlatforms) {
    const QString place = DisplayOf(platform);
    if (!places.contains(place))
      places << place;
  }
  return QStringLiteral("VoQuintaveo: não foi possível abrir %1.").arg(places.join(QStringLiteral(" nem ")));
}

// Qt names each platform plugin that failed in its qt.qpa.plugin category,
// then sends a fatal message when none was left: that one becomes the game's
// line and the exit, in place of the abort.
void WatchMessage(QtMsgType AType, const QMessageLogContext& AContext, const QString& AText) {
  if (AContext.category && qstrcmp(AContext.category, "qt.qpa.plugin") == 0) {
    static const QRegularExpression quoted(QStringLiteral("platform plugin \"([^\"]+)\""));
    const QRegularExpressionMatch match = quoted.match(AText);
    if (match.hasMatch())
      GTriedPlatforms << match.captured(1);
  }
  if (AType != QtFatalMsg || GTriedPlatforms.isEmpty()) {
    GPrevious(AType, AContext, AText);
    return;
  }
  const QByteArray line = (NoDisplayLine() + QLatin1Char('\n')).toLocal8Bit();
  (void)!write(GStderr >= 0 ? GStderr : STDERR_FILENO, line.constData(), static_cast<std::size_t>(line.size()));
  // Mid-construction: nothing here is safe to destroy.
  std::_Exit(1);
}

// Sends standard error to a scratch file until ReleaseStderr. The window
// system's own libraries write there directly, not through Qt's messages.
int HoldStderr() {
  std::fflush(stderr);
  const int held = memfd_create("VoQuintaveo-stderr", MFD_CLOEXEC);
  GStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (held < 0 || GStderr < 0 || dup2(held, STDERR_FILENO) < 0) {
    if (held >= 0)
      close(held);
    if (GStderr >= 0)
      close(GStderr);
    GStderr = -1;
    return -1;
  }
  return held;
}

// Puts standard error back and passes on what was written meanwhile.
void ReleaseStderr(int AHeld) {
  if (AHeld < 0)
    return;
  std::fflush(stderr);
  dup2(GStderr, STDERR_FILENO);
  close(GStderr);
  GStderr = -1;
  QFile held;
  QFile out;
  if (held.open(AHeld, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) && held.seek(0) &&
      out.open(STDERR_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
    out.write(held.readAll());
}

} // namespace

std::unique_ptr<QApplication> OpenApplication(int& AArgc, char** AArgv) {
  const int held = HoldStderr();
  GPrevious = qInstallMessageHandler(WatchMessage);
  auto app = std::make_unique<QApplication>(AArgc, AArgv);
  qInstallMessageHandler(GPrevious);
  ReleaseStderr(held);
  GTriedPlatforms.clear();
  return app;
}

TQuintaveoWindows StartQuintaveo() {
  QApplication::setApplicationName(QStringLiteral("Velzor Quintaveo"));
  QApplication::setApplicationDisplayName(QStringLiteral("Velzor Quintaveo"));
  QApplication::setDesktopFileName(QStringLiteral("velzor-quintaveo"));
  TQuintaveoWindows windows;
  windows.Form1 = std::make_unique<TForm1>();
  windows.Vo = new TVo(windows.Form1.get());
  windows.Form1->SetAboutBox(windows.Vo);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quintaveo.png")));
  return windows;
}
