// Starts the game: application, main window, about box, message loop.
#include <QApplication>

#include "ui/MainWindow.h"
#include "ui/Startup.h"

int main(int argc, char* argv[]) {
  const std::unique_ptr<QApplication> app = OpenApplication(argc, argv);
  const TQuintaveoWindows windows = StartQuintaveo();
  windows.MainWindow->show();
  return QApplication::exec();
}
