// Starts the game: application, main window, about box, message loop.
#include <QApplication>
#include <QIcon>

#include "ui/uQuintaveo.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velzor Quintaveo"));
  QApplication::setApplicationDisplayName(QStringLiteral("Velzor Quintaveo"));
  QApplication::setDesktopFileName(QStringLiteral("velzor-quintaveo"));

  TForm1 form1;
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quintaveo.png")));
  form1.show();
  return QApplication::exec();
}
