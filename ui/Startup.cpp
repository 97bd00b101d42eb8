#include "ui/Startup.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPixmap>
#include <QRegularExpression>
#include <QStringList>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#include "ui/AboutBox.h"
#include "ui/Accessibility.h"
#include "ui/FlatControls.h"
#include "ui/MainWindow.h"
#include "ui/WindowFrame.h"

namespace {

QStringList GTriedPlatforms;
QtMessageHandler GPrevious = nullptr;
// While the connection's output is held back: the scratch file it goes to
// and the real standard error; -1 otherwise.
int GHeld = -1;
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

// Sends standard error to a scratch file until PutBackStderr. The window
// system's own libraries write there directly, not through Qt's messages.
void HoldStderr() {
  std::fflush(stderr);
  GHeld = memfd_create("VoQuintaveo-stderr", MFD_CLOEXEC);
  GStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (GHeld < 0 || GStderr < 0 || dup2(GHeld, STDERR_FILENO) < 0) {
    for (const int fd : {GHeld, GStderr})
      if (fd >= 0)
        close(fd);
    GHeld = GStderr = -1;
  }
}

// Puts standard error back, first passing on what was written meanwhile when
// APassOn.
void PutBackStderr(bool APassOn) {
  if (GHeld < 0)
    return;
  std::fflush(stderr);
  dup2(GStderr, STDERR_FILENO);
  close(GStderr);
  if (APassOn) {
    QFile held;
    QFile out;
    if (held.open(GHeld, QIODevice::ReadOnly) && held.seek(0) &&
        out.open(STDERR_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
      out.write(held.readAll());
  }
  close(GHeld);
  GHeld = GStderr = -1;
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
  if (AType != QtFatalMsg) {
    GPrevious(AType, AContext, AText);
    return;
  }
  if (GTriedPlatforms.isEmpty()) {
    // Not about the window system: Qt's own report, after what led to it.
    PutBackStderr(true);
    GPrevious(AType, AContext, AText);
    return;
  }
  PutBackStderr(false);
  std::fputs(qPrintable(NoDisplayLine() + QLatin1Char('\n')), stderr);
  std::fflush(stderr);
  // Mid-construction: nothing here is safe to destroy.
  std::_Exit(1);
}

// The texts Qt shows that its European Portuguese translation lacks: what a
// screen reader is given for the controls' actions. Everything else falls
// through to Qt's own translation.
class TMissingTexts : public QTranslator {
public:
  bool isEmpty() const override { return false; }
  QString translate(const char* AContext, const char* ASource, const char*, int) const override {
    struct TText {
      const char* Context;
      const char* Source;
      const char* Portuguese;
    };
    static constexpr TText texts[] = {
        {"QAccessibleActionInterface", "Press", "Premir"},
        {"QAccessibleActionInterface", "Triggers the action", "Executa a ação"},
        {"QAccessibleActionInterface", "SetFocus", "Dar o foco"},
        {"QAccessibleActionInterface", "Sets the focus", "Dá o foco ao controlo"},
        {"QAccessibleActionInterface", "Toggle", "Alternar"},
        {"QAccessibleActionInterface", "Toggles the state", "Alterna o estado"},
        {"QAccessibleActionInterface", "ShowMenu", "Mostrar o menu"},
        {"QAccessibleActionInterface", "Shows the menu", "Mostra o menu"},
        {"QComboBox", "Open the combo box selection popup", "Abre a lista de opções"},
    };
    for (const TText& text : texts)
      if (qstrcmp(AContext, text.Context) == 0 && qstrcmp(ASource, text.Source) == 0)
        return QString::fromUtf8(text.Portuguese);
    return {};
  }
};

// Qt's own texts (the editor's context menu, the actions' names) in European
// Portuguese, whatever the player's locale: from Qt's translation, and
// TMissingTexts for the rest. Qt's translation is read from where Qt keeps its
// translations rather than built in: it is Qt's work under Qt's licence, and
// comes with the package that ships it.
void InstallPortuguese() {
  static QTranslator qt;
  static TMissingTexts missing;
  static const bool loaded = qt.load(QStringLiteral("qt_pt_PT"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  // Installing again, for a new set of windows, replaces rather than stacks.
  for (QTranslator* translator : {static_cast<QTranslator*>(&qt), static_cast<QTranslator*>(&missing)}) {
    QCoreApplication::removeTranslator(translator);
    if (translator != &qt || loaded)
      QCoreApplication::installTranslator(translator);
  }
}

// Fontconfig reads its configuration and font caches the first time a font
// is needed, which the main window's first text is: about a third of the
// work before the window maps, none of it waiting for anything the game
// builds. Begun on a thread of its own before the application connects to
// the window system, it runs beside that connection; Qt's own call then
// finds it done. Finished before the windows are built, and at exit at the
// latest, so the thread never outlives start-up.
class TFontConfigWarmer {
public:
  ~TFontConfigWarmer() { Finish(); }
  void Start() {
    if (!FThread.joinable())
      FThread = std::thread([] { FcInit(); });
  }
  void Finish() {
    if (FThread.joinable())
      FThread.join();
  }

private:
  std::thread FThread;
};

TFontConfigWarmer GFontConfig;

} // namespace

std::unique_ptr<QApplication> OpenApplication(int& AArgc, char** AArgv) {
  GFontConfig.Start();
  HoldStderr();
  GPrevious = qInstallMessageHandler(WatchMessage);
  auto app = std::make_unique<QApplication>(AArgc, AArgv);
  qInstallMessageHandler(GPrevious);
  PutBackStderr(true);
  GTriedPlatforms.clear();
  return app;
}

TQuintaveoWindows StartQuintaveo() {
  QApplication::setApplicationName(QStringLiteral("Velzor Quintaveo"));
  QApplication::setApplicationDisplayName(QStringLiteral("Velzor Quintaveo"));
  QApplication::setDesktopFileName(QStringLiteral("velzor-quintaveo"));
  InstallPortuguese();
  // Every control is drawn in the game's face. As the application's face it
  // is the only one loaded: a control made before its window's style sheet
  // reaches it (the size box's editor) would otherwise load the desktop's
  // default face only to lay its text out once more.
  QApplication::setFont(FlatFont());
  InstallAccessibility(); // before the windows: their roles come from it
  AskMainFrameAhead();
  GFontConfig.Finish();
  TQuintaveoWindows windows;
  windows.MainWindow = std::make_unique<TMainWindow>();
  DescribeMainWindow(windows.MainWindow.get());
  windows.AboutBox = new TAboutBox(windows.MainWindow.get());
  windows.MainWindow->SetAboutBox(windows.AboutBox);
  // Read as the PNG it is: left to find the format itself, Qt's image reader
  // would load every image plugin it has to ask each of them first.
  QImageReader icon(QStringLiteral(":/icons/quintaveo.png"), "png");
  icon.setAutoDetectImageFormat(false);
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon.read())));
  return windows;
}
