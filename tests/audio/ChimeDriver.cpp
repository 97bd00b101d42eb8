// The game as a player meets it, driven from standard input, for the tests
// that listen to the chime through a real sound server: the main window
// offscreen, at its goal, where a click on tile 1 (which cannot move) plays
// the chime again.
//
// Commands, one per line:
//   chime N GAP   N clicks on tile 1, GAP milliseconds apart; answers "done"
//                 and when each click was made, in microseconds of
//                 CLOCK_MONOTONIC, so that a recording can be laid against
//                 the clicks
//   quit          ends the program
#include <QApplication>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <unistd.h>

#include "ui/MainWindow.h"

namespace {

void Answer(const char* AText) {
  std::printf("%s\n", AText);
  std::fflush(stdout);
}

QByteArray Times;

// Clicks tile 1 ALeft more times, AGap milliseconds apart.
void Clicks(TMainWindow& AForm, int ALeft, int AGap) {
  if (ALeft <= 0) {
    Answer(("done" + Times).constData());
    return;
  }
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  Times += ' ' + QByteArray::number(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
  QTest::mouseClick(AForm.FBoard->Tile(1), Qt::LeftButton);
  QTimer::singleShot(AGap, Qt::PreciseTimer, &AForm, [&AForm, ALeft, AGap] { Clicks(AForm, ALeft - 1, AGap); });
}

} // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  TMainWindow form;
  form.show();

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, &form, [&] {
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      QApplication::quit();
      return;
    }
    pending.append(buffer, got);
    for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
      const QList<QByteArray> words = pending.left(end).split(' ');
      if (words.value(0) == "quit")
        QApplication::quit();
      else if (words.value(0) == "chime" && words.size() == 3) {
        Times.clear();
        Clicks(form, words[1].toInt(), words[2].toInt());
      } else
        Answer("unknown command");
    }
  });
  Answer("ready");
  return QApplication::exec();
}
