// Starts like the game and quits as soon as the main window has painted once,
// so whole-process start-up and peak memory can be timed from outside.
#include <QApplication>
#include <QIcon>
#include <QTimer>

#include "PaintWatcher.h"
#include "ui/Unit3.h"
#include "ui/uQuintaveo.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velzor Quintaveo"));
  QApplication::setApplicationDisplayName(QStringLiteral("Velzor Quintaveo"));
  TForm1 form1;
  form1.SetAboutBox(new TVo(&form1));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quintaveo.png")));
  PaintWatcher watcher(&form1);
  form1.show();
  return QApplication::exec();
}
