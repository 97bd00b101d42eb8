// The baselines: the least a Qt Widgets program does to show a window of the
// game's size, quitting after its first paint. With --text the window also
// shows one line of text, which is what makes Qt load the font database, a
// cost every window with a caption or a label pays.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "PaintWatcher.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setFixedSize(575, 480);
  window.setWindowTitle(QStringLiteral("bare"));
  if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--text"))
    new QLabel(QStringLiteral("Movimentos: 0"), &window);
  PaintWatcher watcher(&window);
  window.show();
  return QApplication::exec();
}
