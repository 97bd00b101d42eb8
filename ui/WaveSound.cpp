#include "ui/WaveSound.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

TWaveSound::TWaveSound(QObject* AParent) : QObject(AParent) {}

TWaveSound::~TWaveSound() {
  if (FEffect)
    FEffect->stop();
}

void TWaveSound::SetWaveResource(const QString& APath) {
  QFile file(APath);
  FWave = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  FSource = FWave.isEmpty() ? QString() : QStringLiteral("qrc") + APath;
  if (FEffect)
    FEffect->setSource(QUrl(FSource));
}

void TWaveSound::Play() {
  ++FPlayCount;
  emit OnPlay();
  if (FWave.isEmpty())
    return;
  if (!FEffect) {
    // Made on first use, so a game that is never solved never opens audio.
    // Without an output device Qt would complain at every play: look once per
    // run (Qt's own lookup says why it failed) and stay quiet afterwards.
    static bool noDevice = false;
    if (noDevice)
      return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
      noDevice = true;
      return;
    }
    FEffect = new QSoundEffect(device, this);
    FEffect->setSource(QUrl(FSource));
  }
  FEffect->stop();
  FEffect->play();
}
