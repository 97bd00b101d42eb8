// A sound held as a complete WAVE image and played without waiting, through
// the PulseAudio protocol (served by PulseAudio itself and by pipewire-pulse).
//
// A stream is open only while a chime sounds, fed on libpulse's own thread
// from a mixer (ChimeMixer.h) with a 20 ms latency. A request while a chime
// sounds restarts it in the mixer: the old chime falls to silence over 5 ms
// from where it was as the new one starts from its first sample. The stream
// closes once the chime has played out; a request while it plays out its
// last samples gets a stream of its own. With no server, the first chime
// prints one line in Portuguese saying what failed and the game plays on
// silent; a server that comes back is heard from the next chime on.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ui/ChimeMixer.h"

// Requires a RIFF WAVE image. Gives its samples as signed 16-bit when it is
// uncompressed PCM, 8-bit unsigned or 16-bit signed, with one or two channels
// and a complete data chunk; nothing for anything else. Unsigned 8-bit 128 is
// silence, so it becomes 0, never a full-scale value.
std::optional<TPcm> DecodeWave(const QByteArray& AImage);

// What kept a chime from the sound server.
enum class TSoundFailure {
  Library,    // libpulse itself could not be loaded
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
