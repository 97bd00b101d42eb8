#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

// Quits the application once the watched window has painted.
class PaintWatcher : public QObject {
public:
  explicit PaintWatcher(QWidget* AWindow) { AWindow->installEventFilter(this); }

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::Paint)
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return QObject::eventFilter(AWatched, AEvent);
  }
};
