// Starts like the game and quits as soon as the main window has painted once,
// so whole-process start-up and peak memory can be timed from outside.
#include <QApplication>

#include "PaintWatcher.h"
#include "ui/MainWindow.h"
#include "ui/Startup.h"

int main(int argc, char* argv[]) {
  const std::unique_ptr<QApplication> app = OpenApplication(argc, argv);
  const TQuintaveoWindows windows = StartQuintaveo();
  PaintWatcher watcher(windows.MainWindow.get());
  windows.MainWindow->show();
  return QApplication::exec();
}
