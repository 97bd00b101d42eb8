// A sound held as a complete WAVE image and played without waiting.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSoundEffect;

class TWaveSound : public QObject {
  Q_OBJECT
public:
  explicit TWaveSound(QObject* AParent = nullptr);
  ~TWaveSound() override;

  // The image comes from a compiled-in resource, so it stays valid for the
  // life of the process, also while it plays during exit.
  void SetWaveResource(const QString& APath);
  const QByteArray& Wave() const { return FWave; }

  // Fires OnPlay, then, unless the image is empty, starts it from its
  // beginning and returns at once. Failures to play are not reported.
  void Play();
  int PlayCount() const { return FPlayCount; }

signals:
  void OnPlay();

private:
  QByteArray FWave;
  QString FSource;
  QSoundEffect* FEffect = nullptr;
  int FPlayCount = 0;
};
