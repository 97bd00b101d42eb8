// Starts the game: application, main window, about box, message loop.
#include <QApplication>
#include <QIcon>

#include "ui/Unit3.h"
#include "ui/uQuintaveo.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velzor Quintaveo"));
  QApplication::setApplicationDisplayName(QStringLiteral("Velzor Quintaveo"));
  QApplication::setDesktopFileName(QStringLiteral("velzor-quintaveo"));

  TForm1 form1;
  // A child of the main window: kept above it while shown, destroyed with it.
  auto* vo = new TVo(&form1);
  form1.SetAboutBox(vo);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quintaveo.png")));
  form1.show();
  return QApplication::exec();
}
