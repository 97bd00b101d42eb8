// Times what a play request of the chime costs the UI thread: Play() from
// call to return, with whatever sound server the environment leads to (or
// none). The first request, which also starts the player thread, is shown
// apart. Prints the median and the slowest of the rest.
// Usage: sound_bench LABEL [REQUESTS, default 150]
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ui/WaveSound.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QByteArray label = argc > 1 ? QByteArray(argv[1]) : QByteArray("chime");
  const int requests = argc > 2 ? std::max(2, QByteArray(argv[2]).toInt()) : 150;
  TWaveSound sound;
  sound.SetWaveResource(QStringLiteral(":/sounds/solved.wav"));

  std::vector<double> micros;
  QElapsedTimer clock;
  for (int i = 0; i < requests; ++i) {
    clock.start();
    sound.Play();
    micros.push_back(static_cast<double>(clock.nsecsElapsed()) / 1000.0);
    // Requests come as fast as a player could click: most cut the last
    // chime short, some find it still connecting.
    QTest::qWait(15);
  }
  const double first = micros.front();
  micros.erase(micros.begin());
  std::sort(micros.begin(), micros.end());
  const std::size_t n = micros.size();
  const double median = n % 2 ? micros[n / 2] : (micros[n / 2 - 1] + micros[n / 2]) / 2;
  std::printf("%-18s first %8.1f us   median %6.1f us   slowest %8.1f us   (%zu requests)\n", label.constData(), first,
              median, micros.back(), n);
  return 0;
}
