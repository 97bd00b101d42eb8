// The baseline: the least a Qt Widgets program does to show a window of the
// game's size, quitting after its first paint.
#include <QApplication>
#include <QWidget>

#include "PaintWatcher.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setFixedSize(575, 480);
  window.setWindowTitle(QStringLiteral("bare"));
  PaintWatcher watcher(&window);
  window.show();
  return QApplication::exec();
}
