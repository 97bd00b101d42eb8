// Starts the game: application, main window, about box, message loop.
#include <QApplication>

#include "ui/Startup.h"
#include "ui/uQuintaveo.h"

int main(int argc, char* argv[]) {
  const std::unique_ptr<QApplication> app = OpenApplication(argc, argv);
  const TQuintaveoWindows windows = StartQuintaveo();
  windows.Form1->show();
  return QApplication::exec();
}
