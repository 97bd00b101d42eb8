#include <QSignalSpy>
#include <QTest>

#include "ui/WaveSound.h"

namespace {

int Warnings = 0;
QtMessageHandler Previous = nullptr;

void CountWarnings(QtMsgType AType, const QMessageLogContext& AContext, const QString& AText) {
  if (AType == QtWarningMsg || AType == QtCriticalMsg)
    ++Warnings;
  Previous(AType, AContext, AText);
}

} // namespace

class WaveSoundTest : public QObject {
  Q_OBJECT
private slots:
  void playsTheCompiledInChimeWithAtMostOneWarning();
  void emptyImageOnlyNotifies();
};

void WaveSoundTest::playsTheCompiledInChimeWithAtMostOneWarning() {
  // Whether or not this machine has an audio output, playing says at most one
  // thing about it for the whole run.
  Previous = qInstallMessageHandler(CountWarnings);
  TWaveSound sound;
  sound.SetWaveResource(QStringLiteral(":/sounds/solved.wav"));
  QCOMPARE(sound.Wave().size(), 44 + 12884);
  QSignalSpy played(&sound, &TWaveSound::OnPlay);
  for (int i = 0; i < 5; ++i)
    sound.Play();
  QTest::qWait(200);
  qInstallMessageHandler(Previous);
  QCOMPARE(played.count(), 5);
  QVERIFY2(Warnings <= 1, qPrintable(QStringLiteral("%1 warnings").arg(Warnings)));
}

void WaveSoundTest::emptyImageOnlyNotifies() {
  TWaveSound silent;
  silent.SetWaveResource(QStringLiteral(":/no/such/sound.wav"));
  QVERIFY(silent.Wave().isEmpty());
  QSignalSpy played(&silent, &TWaveSound::OnPlay);
  silent.Play();
  silent.Play();
  QCOMPARE(played.count(), 2);
  QVERIFY(!silent.findChild<QObject*>()); // no player was ever made
}

QTEST_MAIN(WaveSoundTest)
#include "WaveSoundTest.moc"
