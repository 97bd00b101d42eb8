// A sound held as a complete WAVE image and played without waiting, through
// the PulseAudio protocol (served by PulseAudio itself and by pipewire-pulse).
//
// Each chime is one short stream that closes when it has played; a request
// while one sounds starts the chime again from its first sample. The chime
// cut short is not closed mid-waveform, which would click: it sounds on to a
// point a tenth of a second past where the server reads, written at its own
// place in the stream so that it joins what was played however far the
// server has read meanwhile, then fades over 5 ms in its own samples; the
// new chime waits behind as much silence, so the two never sound together.
// The player talks to the server on libpulse's own thread, so the game never
// waits for it. With no server, the first chime prints one line in
// Portuguese saying what failed, and the game plays on silent; a server that
// comes back (or is restarted) is heard from the next chime on.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Samples as a sound server takes them: signed 16-bit in the machine's byte
// order, channels interleaved.
struct TPcm {
  std::uint32_t Rate = 0;
  std::uint8_t Channels = 0;
  std::vector<std::int16_t> Samples;
};

// Requires a RIFF WAVE image. Gives its samples as signed 16-bit when it is
// uncompressed PCM, 8-bit unsigned or 16-bit signed, with one or two channels
// and a complete data chunk; nothing for anything else. Unsigned 8-bit 128 is
// silence, so it becomes 0, never a full-scale value.
std::optional<TPcm> DecodeWave(const QByteArray& AImage);

// What kept a chime from the sound server.
enum class TSoundFailure {
  MainLoop,   // libpulse's main loop thread did not start
  Context,    // libpulse could not make a context object
  Connection, // the server could not be reached or dropped the connection
};

// The one line said on standard error when chimes go silent: AError is the
// libpulse error code for a connection that failed.
QString SoundFailureLine(TSoundFailure AFailure, int AError = 0);

class TChimePlayer;

class TWaveSound : public QObject {
  Q_OBJECT
public:
  explicit TWaveSound(QObject* AParent = nullptr);
  ~TWaveSound() override;

  // Takes the image from a compiled-in resource; an image that is missing or
  // cannot be decoded counts as empty.
  void SetWaveResource(const QString& APath);

  // Fires OnPlay, then, unless the image is empty, asks for it to play from
  // its first sample, cutting short a chime still sounding, and returns at
  // once: the sound server is only ever waited for on a player thread.
  // Failures to play are not reported to the caller.
  void Play();

signals:
  void OnPlay();

private:
  std::shared_ptr<const TPcm> FPcm;
  // Made on first play of a non-empty image, so a game that is never solved
  // never starts a player thread or talks to a sound server.
  std::unique_ptr<TChimePlayer> FPlayer;
};
