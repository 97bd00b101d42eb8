#include "ui/WaveSound.h"

#include <QFile>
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
    FEffect = new QSoundEffect(this);
    FEffect->setSource(QUrl(FSource));
  }
  FEffect->stop();
  FEffect->play();
}
