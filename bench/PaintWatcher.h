#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <ctime>

// Quits the application once the watched window has painted, first writing
// the moment of that paint to standard output (CLOCK_MONOTONIC, in seconds),
// so that a caller can time exec to first paint without the exit.
class PaintWatcher : public QObject {
public:
  explicit PaintWatcher(QWidget* AWindow) { AWindow->installEventFilter(this); }

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::Paint && !FPainted) {
      FPainted = true;
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      std::printf("%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
      std::fflush(stdout);
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return QObject::eventFilter(AWatched, AEvent);
  }

private:
  bool FPainted = false;
};
