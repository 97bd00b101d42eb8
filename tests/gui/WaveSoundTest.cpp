/*
 * Tests the WAVE decoder and the chime player, TWaveSound. Small helpers build WAVE images byte by
 * byte, and data-driven rows feed them to DecodeWave, comparing rate, channels and 16-bit samples.
 * The player tests call Play and watch two things: warnings caught by a message handler, and the
 * player's threads, counted by name through /proc. main clears the sound-server and display
 * variables before QApplication exists, so the players have no server to reach. Each test that
 * installs a message handler restores the previous one before it finishes.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>

#include "GuiTestSupport.h"
#include "ui/WaveSound.h"
#include <pulse/def.h>

namespace {

// Filled by CollectWarnings and cleared at the start of the server test, so it holds only that
// test's lines.
QStringList Warnings;
// Must hold the handler returned by qInstallMessageHandler before CollectWarnings runs, because
// CollectWarnings calls it for every message.
QtMessageHandler Previous = nullptr;

// Keeps the text of warnings and criticals only, then passes every message on so the usual output
// still appears.
void CollectWarnings(QtMsgType AType, const QMessageLogContext& AContext, const QString& AText) {
  if (AType == QtWarningMsg || AType == QtCriticalMsg)
    Warnings << AText;
  Previous(AType, AContext, AText);
}

// The player's own threads in this process (libpulse's main loop, named
// "chime"); other threads, Qt's among them, come and go as they please.
int ChimeThreads() {
  int count = 0;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
    // comm ends with a newline, hence trimmed(). A thread that exits between the listing and the
    // open fails to open and is not counted.
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "chime")
      ++count;
  }
  return count;
}

// Little-endian, low byte first, keeping only ABytes bytes: Le(16, 4) gives 10 00 00 00, and
// Le(0x12345, 2) gives 45 23.
QByteArray Le(std::uint32_t AValue, int ABytes) {
  QByteArray out;
  for (int i = 0; i < ABytes; ++i)
    out.append(static_cast<char>(AValue >> (8 * i) & 0xff));
  return out;
}

// The size is written as given, not taken from the body, so a row can declare a size its body
// lacks. An odd body gets one zero pad byte: Chunk("LIST", "abc", 3) is "LIST" 03 00 00 00 "abc"
// 00.
QByteArray Chunk(const QByteArray& AId, const QByteArray& ABody, std::uint32_t ASize) {
  QByteArray out = AId + Le(ASize, 4) + ABody;
  if (ABody.size() % 2)
    out.append('\0');
  return out;
}

QByteArray Format(int ATag, int AChannels, int ARate, int ABits) {
  // Block align is the bytes per frame: stereo 8-bit gives 2, so at 22050 Hz the byte rate is
  // 44100.
  const int align = AChannels * ABits / 8;
  return Le(ATag, 2) + Le(AChannels, 2) + Le(ARate, 4) + Le(ARate * align, 4) + Le(align, 2) + Le(ABits, 2);
}

QByteArray Riff(const QByteArray& AChunks) {
  // The RIFF size covers the "WAVE" tag and the chunks that follow it, hence the extra 4.
  return "RIFF" + Le(4 + AChunks.size(), 4) + "WAVE" + AChunks;
}

// A WAVE image with one fmt and one data chunk.
QByteArray Wave(int ATag, int AChannels, int ARate, int ABits, const QByteArray& AData) {
  return Riff(Chunk("fmt ", Format(ATag, AChannels, ARate, ABits), 16) + Chunk("data", AData, AData.size()));
}

} // namespace

using Samples = std::vector<std::int16_t>;
// Registered so a QTest column can hold a sample vector.
Q_DECLARE_METATYPE(Samples)
Q_DECLARE_METATYPE(TSoundFailure)

class WaveSoundTest : public QObject {
  Q_OBJECT
private slots:
  void compiledInChimeIsTheEightBitImageAndDecodesAroundSilence();
  void decodeWave_data();
  void decodeWave();
  void emptyImageOnlyNotifies_data();
  void emptyImageOnlyNotifies();
  void withoutServerPlaysNotifyFirstAndWarnOnce();
  void failureLinesArePortugueseAndSayWhatFailed_data();
  void failureLinesArePortugueseAndSayWhatFailed();
  void playersDestroyedWhileTheirRequestWaitsLeaveNothingRunning();
};

void WaveSoundTest::compiledInChimeIsTheEightBitImageAndDecodesAroundSilence() {
  TWaveSound sound; // registers the compiled-in resources
  QFile file(QStringLiteral(":/sounds/solved.wav"));
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray image = file.readAll();
  QVERIFY(image.startsWith("RIFF"));
  QCOMPARE(image.mid(8, 4), QByteArray("WAVE"));
  // A 44-byte canonical header followed by 12884 one-byte samples. The loop below reads the
  // samples from offset 44 on that assumption.
  QCOMPARE(image.size(), 44 + 12884);

  const std::optional<TPcm> pcm = DecodeWave(image);
  QVERIFY(pcm);
  QCOMPARE(pcm->Rate, 11025u);
  QCOMPARE(int(pcm->Channels), 1);
  QCOMPARE(pcm->Samples.size(), std::size_t(12884));
  // Unsigned 8-bit silence (128) must reach the server as 0, or every chime
  // starts and ends on a step to full scale: a click.
  const QByteArray bytes = image.mid(44);
  int imagePeak = 0;
  for (char b : bytes)
    imagePeak = std::max(imagePeak, std::abs(static_cast<std::uint8_t>(b) - 128));
  int peak = 0;
  for (std::int16_t s : pcm->Samples)
    peak = std::max(peak, std::abs(int(s)));
  // Each 8-bit sample b becomes (b - 128) * 256, so the decoded peak is the image's peak times
  // 256.
  QCOMPARE(peak, imagePeak * 256);
  // The first and last samples may be at most two 8-bit steps away from silence.
  QVERIFY(std::abs(pcm->Samples.front()) <= 2 * 256);
  QVERIFY(std::abs(pcm->Samples.back()) <= 2 * 256);
}

void WaveSoundTest::decodeWave_data() {
  QTest::addColumn<QByteArray>("image");
  QTest::addColumn<bool>("decodes");
  QTest::addColumn<int>("rate");
  QTest::addColumn<int>("channels");
  QTest::addColumn<Samples>("samples");

  // 0x80 → 0, 0x00 → -128 * 256 = -32768, 0xff → 127 * 256 = 32512, 0x81 → 256.
  QTest::newRow("8-bit: 128 is silence, 0 and 255 the ends") << Wave(1, 1, 11025, 8, QByteArray("\x80\x00\xff\x81", 4))
                                                             << true << 11025 << 1 << Samples{0, -32768, 32512, 256};
  // The pairs 00 80, ff 7f and 01 00 read little-endian as 0x8000 = -32768, 0x7fff = 32767 and 1.
  QTest::newRow("16-bit little-endian, kept as it is")
      << Wave(1, 1, 8000, 16, QByteArray("\x00\x80\xff\x7f\x01\x00", 6)) << true << 8000 << 1
      << Samples{-32768, 32767, 1};
  QTest::newRow("stereo 8-bit, interleaved")
      << Wave(1, 2, 22050, 8, QByteArray("\x80\x00\xff\x80", 4)) << true << 22050 << 2 << Samples{0, -32768, 32512, 0};
  // The decoder must skip the unknown chunks, including LIST's pad byte. 0x90 is 144, and 144 -
  // 128 = 16, so the sample is 16 * 256.
  QTest::newRow("other chunks, one of odd size, before the samples")
      << Riff(Chunk("LIST", "abc", 3) + Chunk("fmt ", Format(1, 1, 11025, 8), 16) + Chunk("fact", "wxyz", 4) +
              Chunk("data", QByteArray("\x80\x90", 2), 2))
      << true << 11025 << 1 << Samples{0, 16 * 256};
  QTest::newRow("no samples at all") << Wave(1, 1, 11025, 8, {}) << true << 11025 << 1 << Samples{};

  // Rows that must not decode fill the other columns with zeros, because decodeWave returns before
  // fetching them.
  const QByteArray none;
  QTest::newRow("empty") << none << false << 0 << 0 << Samples{};
  // Replaces only the first four bytes of a valid image, so the tag is the one fault.
  QTest::newRow("not RIFF") << QByteArray("RIFX") + Wave(1, 1, 11025, 8, "\x80").mid(4) << false << 0 << 0 << Samples{};
  QTest::newRow("compressed (A-law)") << Wave(6, 1, 8000, 8, "\x80") << false << 0 << 0 << Samples{};
  // Three zero bytes make one 24-bit frame, which must still be refused.
  QTest::newRow("24-bit") << Wave(1, 1, 11025, 24, QByteArray(3, '\0')) << false << 0 << 0 << Samples{};
  QTest::newRow("no channels") << Wave(1, 0, 11025, 8, "\x80") << false << 0 << 0 << Samples{};
  QTest::newRow("three channels") << Wave(1, 3, 11025, 8, "\x80\x80\x80") << false << 0 << 0 << Samples{};
  QTest::newRow("no rate") << Wave(1, 1, 0, 8, "\x80") << false << 0 << 0 << Samples{};
  QTest::newRow("samples before the format")
      << Riff(Chunk("data", "\x80\x80", 2) + Chunk("fmt ", Format(1, 1, 11025, 8), 16)) << false << 0 << 0 << Samples{};
  QTest::newRow("no samples chunk") << Riff(Chunk("fmt ", Format(1, 1, 11025, 8), 16)) << false << 0 << 0 << Samples{};
  // The data chunk claims 12884 bytes but carries two.
  QTest::newRow("samples cut short") << Riff(Chunk("fmt ", Format(1, 1, 11025, 8), 16) +
                                             Chunk("data", "\x80\x80", 12884))
                                     << false << 0 << 0 << Samples{};
  // Three bytes cannot split into whole two-byte stereo frames.
  QTest::newRow("stereo with half a frame") << Wave(1, 2, 11025, 8, "\x80\x80\x80") << false << 0 << 0 << Samples{};
}

void WaveSoundTest::decodeWave() {
  QFETCH(QByteArray, image);
  QFETCH(bool, decodes);
  const std::optional<TPcm> pcm = DecodeWave(image);
  QCOMPARE(pcm.has_value(), decodes);
  // For an image that must not decode, its absence is the whole check.
  if (!decodes)
    return;
  QFETCH(int, rate);
  QFETCH(int, channels);
  QFETCH(Samples, samples);
  QCOMPARE(int(pcm->Rate), rate);
  QCOMPARE(int(pcm->Channels), channels);
  QCOMPARE(pcm->Samples, samples);
}

void WaveSoundTest::emptyImageOnlyNotifies_data() {
  QTest::addColumn<QString>("resource");
  QTest::newRow("missing") << QStringLiteral(":/no/such/sound.wav");
  QTest::newRow("not a sound") << QStringLiteral(":/icons/quintaveo.png");
}

// Neither resource decodes, yet each Play still emits OnPlay, and no chime thread appears.
void WaveSoundTest::emptyImageOnlyNotifies() {
  QFETCH(QString, resource);
  TWaveSound silent;
  silent.SetWaveResource(resource);
  QSignalSpy played(&silent, &TWaveSound::OnPlay);
  silent.Play();
  silent.Play();
  QCOMPARE(played.count(), 2);
  QCOMPARE(ChimeThreads(), 0); // no player was ever started
}

void WaveSoundTest::withoutServerPlaysNotifyFirstAndWarnOnce() {
  // This process has no sound server (see main): the chime stays silent, the
  // game goes on, and each player says why in one line, whatever ran before.
  Previous = qInstallMessageHandler(CollectWarnings);
  Warnings.clear();
  {
    TWaveSound sound;
    sound.SetWaveResource(QStringLiteral(":/sounds/solved.wav"));
    QList<int> threadsAtNotify;
    // The lambda runs at emission time in this thread, so it records the thread count at the
    // moment of notification.
    connect(&sound, &TWaveSound::OnPlay, this, [&] { threadsAtNotify << ChimeThreads(); });
    QSignalSpy played(&sound, &TWaveSound::OnPlay);
    sound.Play();
    QCOMPARE(threadsAtNotify, QList<int>{0}); // notified before anything plays
    QTRY_COMPARE(ChimeThreads(), 1);          // the thread names itself once it runs
    QTRY_COMPARE(Warnings.size(), 1);
    QVERIFY2(Warnings.front().startsWith(QStringLiteral("VoQuintaveo: não foi possível ligar ao servidor de som (")),
             qPrintable(Warnings.front()));
    // Four more requests: five notifications in all, while the warning count must stay at one, as
    // checked after the handler is restored.
    for (int i = 0; i < 4; ++i)
      sound.Play();
    QCOMPARE(played.count(), 5);
    {
      TWaveSound another; // a player of its own says it again, once
      another.SetWaveResource(QStringLiteral(":/sounds/solved.wav"));
      another.Play();
      another.Play();
      // A second player adds exactly one line of its own, identical to the first.
      QTRY_COMPARE(Warnings.size(), 2);
      QCOMPARE(Warnings.back(), Warnings.front());
    }
  }
  QCOMPARE(ChimeThreads(), 0); // each player's thread ends with it
  // With the threads gone, every line they said waits in the queue.
  QVERIFY(QueueDrained());
  qInstallMessageHandler(Previous);
  // Still two lines after every thread has gone: the repeated Play calls added nothing.
  QVERIFY2(Warnings.size() == 2, qPrintable(Warnings.join(QLatin1Char('\n'))));
}

void WaveSoundTest::failureLinesArePortugueseAndSayWhatFailed_data() {
  QTest::addColumn<TSoundFailure>("failure");
  QTest::addColumn<int>("error");
  QTest::addColumn<QString>("line");
  // Failures outside the connection pass 0 as the error, and their lines carry no cause.
  QTest::newRow("no library") << TSoundFailure::Library << 0
                              << QStringLiteral("VoQuintaveo: não foi possível carregar o libpulse (libpulse.so.0); "
                                                "o jogo continua sem som.");
  QTest::newRow("main loop") << TSoundFailure::MainLoop << 0
                             << QStringLiteral("VoQuintaveo: não foi possível iniciar o ciclo principal do libpulse; "
                                               "o jogo continua sem som.");
  QTest::newRow("context") << TSoundFailure::Context << 0
                           << QStringLiteral("VoQuintaveo: não foi possível criar o contexto do libpulse; "
                                             "o jogo continua sem som.");
  // Connection failures take libpulse's error codes, and each known code gets its own Portuguese
  // words in the parentheses.
  QTest::newRow("no server") << TSoundFailure::Connection << int(PA_ERR_CONNECTIONREFUSED)
                             << QStringLiteral("VoQuintaveo: não foi possível ligar ao servidor de som "
                                               "(ligação recusada); o jogo continua sem som.");
  QTest::newRow("server went away") << TSoundFailure::Connection << int(PA_ERR_CONNECTIONTERMINATED)
                                    << QStringLiteral("VoQuintaveo: não foi possível ligar ao servidor de som (ligação "
                                                      "terminada); o jogo continua sem som.");
  QTest::newRow("not allowed") << TSoundFailure::Connection << int(PA_ERR_ACCESS)
                               << QStringLiteral("VoQuintaveo: não foi possível ligar ao servidor de som "
                                                 "(acesso negado); o jogo continua sem som.");
  QTest::newRow("no answer") << TSoundFailure::Connection << int(PA_ERR_TIMEOUT)
                             << QStringLiteral("VoQuintaveo: não foi possível ligar ao servidor de som "
                                               "(tempo esgotado); o jogo continua sem som.");
  // A code without words of its own is shown by its number.
  QTest::newRow("a cause with no words of its own")
      << TSoundFailure::Connection << int(PA_ERR_NOTSUPPORTED)
      << QStringLiteral("VoQuintaveo: não foi possível ligar ao servidor de som (erro 19 do libpulse); o jogo continua "
                        "sem som.");
}

void WaveSoundTest::failureLinesArePortugueseAndSayWhatFailed() {
  QFETCH(TSoundFailure, failure);
  QFETCH(int, error);
  QFETCH(QString, line);
  QCOMPARE(SoundFailureLine(failure, error), line);
}

void WaveSoundTest::playersDestroyedWhileTheirRequestWaitsLeaveNothingRunning() {
  // A player destroyed right after a request, before or while its thread
  // takes the request up, must end that thread and free every connection it
  // made: a context left behind is a leak the sanitizer reports at exit.
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  // Four patterns in turn, 50 rounds each: i % 4 == 1 plays twice, i % 4 == 2 waits 1 ms so the
  // thread may pick the request up, and the others play once. Each player is destroyed at the end
  // of its round.
  for (int i = 0; i < 200; ++i) {
    TWaveSound sound;
    sound.SetWaveResource(QStringLiteral(":/sounds/solved.wav"));
    sound.Play();
    if (i % 4 == 1)
      sound.Play();
    if (i % 4 == 2)
      QTest::qWait(1);
  }
  // Pending events are handled before the handler is restored and the threads are counted.
  QCoreApplication::processEvents();
  qInstallMessageHandler(previous);
  QCOMPARE(ChimeThreads(), 0);
}

int main(int argc, char* argv[]) {
  // The private, empty runtime folder set by CTest holds no server; neither
  // may an address from the caller's session or desktop lead to one.
  qunsetenv("PULSE_SERVER");
  qunsetenv("DISPLAY");
  QApplication app(argc, argv);
  WaveSoundTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "WaveSoundTest.moc"
