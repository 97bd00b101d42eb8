#include "ui/WaveSound.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <list>
#include <numbers>
#include <pulse/pulseaudio.h>

namespace {

std::uint32_t ReadLe(const QByteArray& AData, qsizetype APos, int ABytes) {
  std::uint32_t value = 0;
  for (int i = ABytes - 1; i >= 0; --i)
    value = value << 8 | static_cast<std::uint8_t>(AData[APos + i]);
  return value;
}

// How far past the server's reported read position a restart's fade starts,
// in frames: longer than the answer takes to come back with the fade, so the
// server has not read there yet; a few of its 20-50 ms cycles, and more than
// a loaded machine was seen to take. Only a stall longer than that cuts the
// fade short.
std::size_t FadeLead(const TPcm& APcm) {
  return APcm.Rate / 10;
}

} // namespace

std::optional<TPcm> DecodeWave(const QByteArray& AImage) {
  if (AImage.size() < 12 || !AImage.startsWith("RIFF") || AImage.mid(8, 4) != "WAVE")
    return std::nullopt;
  std::optional<TPcm> pcm;
  int bits = 0;
  qsizetype pos = 12;
  while (pos + 8 <= AImage.size()) {
    const QByteArray id = AImage.mid(pos, 4);
    const qsizetype size = ReadLe(AImage, pos + 4, 4);
    const qsizetype body = pos + 8;
    if (size > AImage.size() - body)
      return std::nullopt;
    if (id == "fmt ") {
      if (size < 16 || ReadLe(AImage, body, 2) != 1)
        return std::nullopt;
      pcm.emplace();
      pcm->Channels = static_cast<std::uint8_t>(std::min<std::uint32_t>(ReadLe(AImage, body + 2, 2), 255));
      pcm->Rate = ReadLe(AImage, body + 4, 4);
      bits = static_cast<int>(ReadLe(AImage, body + 14, 2));
      if (pcm->Channels < 1 || pcm->Channels > 2 || pcm->Rate == 0 || (bits != 8 && bits != 16))
        return std::nullopt;
    } else if (id == "data") {
      if (!pcm)
        return std::nullopt;
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(AImage.constData() + body);
      if (bits == 8) {
        pcm->Samples.resize(static_cast<std::size_t>(size));
        for (std::size_t i = 0; i < pcm->Samples.size(); ++i)
          pcm->Samples[i] = static_cast<std::int16_t>((bytes[i] - 128) * 256);
      } else {
        pcm->Samples.resize(static_cast<std::size_t>(size / 2));
        for (std::size_t i = 0; i < pcm->Samples.size(); ++i)
          pcm->Samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
      }
      if (pcm->Samples.size() % pcm->Channels != 0)
        return std::nullopt;
      return pcm;
    }
    pos = body + size + (size & 1);
  }
  return std::nullopt;
}

QString SoundFailureLine(TSoundFailure AFailure, int AError) {
  const QString silent = QStringLiteral("; o jogo continua sem som.");
  switch (AFailure) {
  case TSoundFailure::MainLoop:
    return QStringLiteral("VoQuintaveo: não foi possível iniciar o ciclo principal do libpulse") + silent;
  case TSoundFailure::Context:
    return QStringLiteral("VoQuintaveo: não foi possível criar o contexto do libpulse") + silent;
  case TSoundFailure::Connection:
    break;
  }
  // libpulse's own texts are English: the usual causes are said here.
  QString why;
  switch (AError) {
  case PA_ERR_CONNECTIONREFUSED:
    why = QStringLiteral("ligação recusada");
    break;
  case PA_ERR_CONNECTIONTERMINATED:
    why = QStringLiteral("ligação terminada");
    break;
  case PA_ERR_ACCESS:
    why = QStringLiteral("acesso negado");
    break;
  case PA_ERR_TIMEOUT:
    why = QStringLiteral("tempo esgotado");
    break;
  case PA_ERR_INVALIDSERVER:
    why = QStringLiteral("endereço de servidor inválido");
    break;
  case PA_ERR_AUTHKEY:
    why = QStringLiteral("chave de autenticação inválida");
    break;
  case PA_ERR_VERSION:
  case PA_ERR_PROTOCOL:
    why = QStringLiteral("protocolo incompatível");
    break;
  default:
    why = QStringLiteral("erro %1 do libpulse").arg(AError);
    break;
  }
  return QStringLiteral("VoQuintaveo: não foi possível ligar ao servidor de som (%1)").arg(why) + silent;
}

// The libpulse side. Everything below runs with the threaded main loop's lock
// held: on its own thread inside libpulse's callbacks, or on the UI thread
// for the few calls that only queue work for that thread; the destructor runs
// once that thread has ended. The UI thread never waits for the server.
class TChimePlayer {
public:
  TChimePlayer();
  ~TChimePlayer();

  // Requires a non-empty image. Queues a restart of the chime.
  void Request(std::shared_ptr<const TPcm> APcm);

private:
  // A chime cut short by a restart: it sounds on until the chime that
  // replaces it can start, then fades out and closes once the fade has
  // played.
  struct TFading {
    TChimePlayer* Owner;
    pa_stream* Stream;
    std::shared_ptr<const TPcm> Pcm;
    pa_operation* Timing = nullptr;
  };

  static void OnRequest(pa_mainloop_api*, void* ASelf);
  static void OnContextState(pa_context* AContext, void* ASelf);
  static void OnStreamState(pa_stream* AStream, void* ASelf);
  static void OnDrained(pa_stream* AStream, int ASuccess, void* ASelf);
  static void OnAbandonedState(pa_stream* AStream, void*);
  static void OnFadeTiming(pa_stream* AStream, int ASuccess, void* AFading);
  static void OnFadingState(pa_stream* AStream, void* AFading);

  void Connect();
  void StartChime();
  void WriteChime();
  void StopChime();
  void RequestFade(TFading& AFading);
  void EndFading(TFading& AFading);
  void EndAllFading();
  void Lost(int AError);
  void DropContext();
  void Warn(TSoundFailure AFailure, int AError = 0);

  pa_threaded_mainloop* FLoop = nullptr;
  pa_context* FContext = nullptr;
  pa_stream* FStream = nullptr;
  std::shared_ptr<const TPcm> FPcm;  // what the next chime plays
  std::shared_ptr<const TPcm> FSent; // what FStream plays
  bool FWritten = false;             // FStream's samples are on their way to the server
  std::size_t FLeadIn = 0;           // frames of silence FStream plays before its chime
  std::list<TFading> FFading;
  TFading* FOutgoing = nullptr; // the sounding chime FStream replaces, not yet faded
  bool FQueued = false;         // a request waits for the loop thread
  bool FWanted = false;         // a chime waits for the server
  // One line per player, whatever goes wrong how often.
  std::atomic<bool> FWarned{false};
};

TChimePlayer::TChimePlayer() {
  FLoop = pa_threaded_mainloop_new();
  if (!FLoop)
    return;
  pa_threaded_mainloop_set_name(FLoop, "chime");
  if (pa_threaded_mainloop_start(FLoop) < 0) {
    pa_threaded_mainloop_free(FLoop);
    FLoop = nullptr;
  }
}

TChimePlayer::~TChimePlayer() {
  if (!FLoop)
    return;
  // The loop thread ends first, so no callback and no queued request can run
  // while, or after, what it would use is freed.
  pa_threaded_mainloop_stop(FLoop);
  StopChime();
  EndAllFading();
  DropContext();
  pa_threaded_mainloop_free(FLoop);
}

void TChimePlayer::Request(std::shared_ptr<const TPcm> APcm) {
  if (!FLoop) {
    Warn(TSoundFailure::MainLoop);
    return;
  }
  pa_threaded_mainloop_lock(FLoop);
  FPcm = std::move(APcm);
  // Requests that pile up before the loop thread wakes are one restart.
  if (!FQueued) {
    FQueued = true;
    pa_mainloop_api_once(pa_threaded_mainloop_get_api(FLoop), &TChimePlayer::OnRequest, this);
  }
  pa_threaded_mainloop_unlock(FLoop);
}

void TChimePlayer::OnRequest(pa_mainloop_api*, void* ASelf) {
  auto* self = static_cast<TChimePlayer*>(ASelf);
  self->FQueued = false;
  self->FWanted = true;
  // A context that failed or was ended stays dead: this request replaces it.
  if (self->FContext && !PA_CONTEXT_IS_GOOD(pa_context_get_state(self->FContext)))
    self->DropContext();
  if (!self->FContext)
    self->Connect();
  else if (pa_context_get_state(self->FContext) == PA_CONTEXT_READY)
    self->StartChime();
  // Otherwise the context is still connecting and starts the chime when ready.
}

void TChimePlayer::Connect() {
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Velzor Quintaveo");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "velzor-quintaveo");
  FContext = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(FLoop), nullptr, props);
  pa_proplist_free(props);
  if (!FContext) {
    FWanted = false;
    Warn(TSoundFailure::Context);
    return;
  }
  pa_context_set_state_callback(FContext, &TChimePlayer::OnContextState, this);
  // No autospawn and no retry: a missing server stays missing until the next
  // play request tries again, so nothing runs while nothing plays.
  if (pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    Lost(pa_context_errno(FContext));
}

void TChimePlayer::OnContextState(pa_context* AContext, void* ASelf) {
  auto* self = static_cast<TChimePlayer*>(ASelf);
  if (AContext != self->FContext)
    return;
  switch (pa_context_get_state(AContext)) {
  case PA_CONTEXT_READY:
    if (self->FWanted)
      self->StartChime();
    break;
  case PA_CONTEXT_FAILED:
  case PA_CONTEXT_TERMINATED:
    self->Lost(pa_context_errno(AContext));
    break;
  default:
    break;
  }
}

void TChimePlayer::Lost(int AError) {
  // The server is gone or was never there: a chime waiting for it is dropped.
  // A chime is only ever waited for until the context is ready, so a server
  // lost later, while nothing waits, is not worth a line.
  StopChime();
  EndAllFading();
  if (FWanted)
    Warn(TSoundFailure::Connection, AError);
  FWanted = false;
}

void TChimePlayer::StartChime() {
  FWanted = false;
  if (FStream && FWritten) {
    // Sounding: it plays on until the new chime can start, so that nothing
    // falls silent in between, and is faded out then.
    FOutgoing = &FFading.emplace_back(TFading{this, FStream, std::move(FSent)});
    pa_stream_set_state_callback(FStream, &TChimePlayer::OnFadingState, FOutgoing);
    FStream = nullptr;
    FSent.reset();
    FWritten = false;
  }
  StopChime(); // one that has not sounded yet simply goes
  const pa_sample_spec format{PA_SAMPLE_S16NE, FPcm->Rate, FPcm->Channels};
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "event");
  FStream = pa_stream_new_with_proplist(FContext, "Chime", &format, nullptr, props);
  pa_proplist_free(props);
  if (!FStream)
    return;
  FSent = FPcm;
  pa_stream_set_state_callback(FStream, &TChimePlayer::OnStreamState, this);
  // The whole chime is the buffer, asked for explicitly every time: left to
  // the server, the buffer of each new stream can come out smaller than the
  // last, until chimes are cut short.
  const auto bytes = static_cast<std::uint32_t>(FSent->Samples.size() * sizeof(std::int16_t));
  // A chime that replaces one may wait behind a lead-in of silence for the
  // old one's fade (see OnFadeTiming); the buffer holds that too, and it
  // starts once the chime's own length is there.
  const auto room =
      static_cast<std::uint32_t>(FOutgoing ? FadeLead(*FSent) * FSent->Channels * sizeof(std::int16_t) : 0);
  const pa_buffer_attr attr{bytes + room, bytes + room, bytes, static_cast<std::uint32_t>(-1),
                            static_cast<std::uint32_t>(-1)};
  if (pa_stream_connect_playback(FStream, nullptr, &attr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
    StopChime();
}

void TChimePlayer::OnStreamState(pa_stream* AStream, void* ASelf) {
  auto* self = static_cast<TChimePlayer*>(ASelf);
  if (AStream != self->FStream)
    return;
  switch (pa_stream_get_state(AStream)) {
  case PA_STREAM_READY:
    // The chime it replaces fades out first, in the same cycle of the server.
    if (self->FOutgoing)
      self->RequestFade(*self->FOutgoing);
    else
      self->WriteChime();
    break;
  case PA_STREAM_FAILED:
  case PA_STREAM_TERMINATED:
    self->StopChime();
    break;
  default:
    break;
  }
}

void TChimePlayer::WriteChime() {
  if (!FStream || FWritten || pa_stream_get_state(FStream) != PA_STREAM_READY)
    return;
  FWritten = true;
  std::vector<std::int16_t> samples(FLeadIn * FSent->Channels, 0);
  samples.insert(samples.end(), FSent->Samples.begin(), FSent->Samples.end());
  FLeadIn = 0;
  // libpulse copies the samples, so the image need not outlive the stream.
  if (pa_stream_write(FStream, samples.data(), samples.size() * sizeof(std::int16_t), nullptr, 0, PA_SEEK_RELATIVE) <
      0) {
    StopChime();
    return;
  }
  // Once the chime has played out the stream goes: none stays open.
  if (pa_operation* drain = pa_stream_drain(FStream, &TChimePlayer::OnDrained, this))
    pa_operation_unref(drain);
  else
    StopChime();
}

void TChimePlayer::OnDrained(pa_stream* AStream, int, void* ASelf) {
  auto* self = static_cast<TChimePlayer*>(ASelf);
  if (AStream == self->FStream) {
    self->StopChime();
    return;
  }
  for (TFading& fading : self->FFading)
    if (fading.Stream == AStream) {
      self->EndFading(fading);
      return;
    }
}

void TChimePlayer::StopChime() {
  if (!FStream)
    return;
  if (pa_stream_get_state(FStream) == PA_STREAM_CREATING) {
    // Not on the server yet, so it cannot be closed yet: it is closed as soon
    // as it gets there, or it would stay open for good.
    pa_stream_set_state_callback(FStream, &TChimePlayer::OnAbandonedState, nullptr);
  } else {
    pa_stream_set_state_callback(FStream, nullptr, nullptr);
    if (pa_stream_get_state(FStream) == PA_STREAM_READY)
      pa_stream_disconnect(FStream);
  }
  // The context keeps an abandoned stream until it has ended.
  pa_stream_unref(FStream);
  FStream = nullptr;
  FSent.reset();
  FWritten = false;
  FLeadIn = 0;
}

void TChimePlayer::OnAbandonedState(pa_stream* AStream, void*) {
  if (pa_stream_get_state(AStream) == PA_STREAM_READY)
    pa_stream_disconnect(AStream);
}

// A stream closed while it sounds stops the server's output dead between two
// of its own samples: a step there is a click across the whole spectrum. So a
// sounding chime is faded to silence in its own samples, before the server's
// resampler, and only closed once that has played.
void TChimePlayer::RequestFade(TFading& AFading) {
  if (AFading.Timing)
    return;
  // Where the server reads in the chime now, so the fade takes up the samples
  // it is about to play.
  AFading.Timing = pa_stream_update_timing_info(AFading.Stream, &TChimePlayer::OnFadeTiming, &AFading);
  if (!AFading.Timing)
    EndFading(AFading); // no answer would come: cut
}

void TChimePlayer::OnFadeTiming(pa_stream* AStream, int ASuccess, void* AFading) {
  auto& fading = *static_cast<TFading*>(AFading);
  TChimePlayer& self = *fading.Owner;
  pa_operation_unref(fading.Timing);
  fading.Timing = nullptr;
  // Replaced in the meantime by a chime still on its way: that one fades
  // this out once it is ready.
  if (!self.FStream || self.FWritten || pa_stream_get_state(self.FStream) != PA_STREAM_READY)
    return;
  self.FOutgoing = nullptr;
  const pa_timing_info* timing = ASuccess ? pa_stream_get_timing_info(AStream) : nullptr;
  if (!timing || timing->read_index_corrupt || timing->read_index < 0) {
    self.EndFading(fading);
    self.WriteChime();
    return;
  }
  const TPcm& pcm = *fading.Pcm;
  const std::size_t total = pcm.Samples.size() / pcm.Channels;
  const std::size_t bytesPerFrame = sizeof(std::int16_t) * pcm.Channels;
  const std::size_t reached = std::min(total, static_cast<std::size_t>(timing->read_index) / bytesPerFrame);
  // The server reads on while this answer travels and the fade comes back: a
  // cycle or more on a loaded machine. A fade laid at the read position it
  // arrives at would then fade samples from before that, a jump back in the
  // waveform, which clicks. So the fade goes at its own place in the stream,
  // FadeLead() on, where the server has not read yet, and whatever the
  // server reads next joins what it played. The new chime waits behind a
  // lead-in of silence as long, less the time this answer took to get here,
  // so that it starts as the old one fades instead of sounding over it, or
  // at the most a cycle of the server's later.
  const std::size_t frame = std::min(total, reached + FadeLead(pcm));
  const auto since = static_cast<std::size_t>(pa_timeval_age(&timing->timestamp) * pcm.Rate / PA_USEC_PER_SEC);
  self.FLeadIn = (frame - reached - std::min(frame - reached, since)) * self.FSent->Rate / pcm.Rate;
  if (frame < total) {
    // 5 ms, a raised-cosine fall, then silence over the rest of the chime.
    const std::size_t frames = std::max<std::size_t>(1, pcm.Rate / 200);
    std::vector<std::int16_t> fade((total - frame) * pcm.Channels, 0);
    for (std::size_t i = 0; i < frames && frame + i < total; ++i) {
      const double gain =
          0.5 * (1.0 + std::cos(std::numbers::pi * static_cast<double>(i + 1) / static_cast<double>(frames + 1)));
      for (std::size_t c = 0; c < pcm.Channels; ++c) {
        const std::size_t at = (frame + i) * pcm.Channels + c;
        fade[i * pcm.Channels + c] = static_cast<std::int16_t>(std::lround(pcm.Samples[at] * gain));
      }
    }
    if (pa_stream_write(AStream, fade.data(), fade.size() * sizeof(std::int16_t), nullptr,
                        static_cast<std::int64_t>(frame * bytesPerFrame), PA_SEEK_ABSOLUTE) < 0)
      self.EndFading(fading);
  }
  // The old chime's drain, asked for when it started, now ends with the fade.
  // Sent right after the fade, the new chime starts in the cycle the old one
  // reads on in, so its lead-in ends where the fade begins.
  self.WriteChime();
}

void TChimePlayer::OnFadingState(pa_stream* AStream, void* AFading) {
  const pa_stream_state_t state = pa_stream_get_state(AStream);
  if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
    auto& fading = *static_cast<TFading*>(AFading);
    fading.Owner->EndFading(fading);
  }
}

void TChimePlayer::EndFading(TFading& AFading) {
  const bool outgoing = &AFading == FOutgoing;
  if (outgoing)
    FOutgoing = nullptr;
  if (AFading.Timing) {
    pa_operation_cancel(AFading.Timing);
    pa_operation_unref(AFading.Timing);
  }
  pa_stream_set_state_callback(AFading.Stream, nullptr, nullptr);
  if (pa_stream_get_state(AFading.Stream) == PA_STREAM_READY)
    pa_stream_disconnect(AFading.Stream);
  pa_stream_unref(AFading.Stream);
  FFading.remove_if([&](const TFading& AOther) { return &AOther == &AFading; });
  // A chime that waited for this one to fade need wait no longer.
  if (outgoing)
    WriteChime();
}

void TChimePlayer::EndAllFading() {
  FOutgoing = nullptr;
  while (!FFading.empty())
    EndFading(FFading.front());
}

void TChimePlayer::DropContext() {
  if (!FContext)
    return;
  EndAllFading();
  pa_context_set_state_callback(FContext, nullptr, nullptr);
  pa_context_disconnect(FContext);
  pa_context_unref(FContext);
  FContext = nullptr;
}

void TChimePlayer::Warn(TSoundFailure AFailure, int AError) {
  if (FWarned.exchange(true))
    return;
  // Said on the UI thread, where the game's messages go; queued to the
  // application rather than to the sound, so that a line said just before the
  // sound goes is not dropped with it.
  const auto say = [line = SoundFailureLine(AFailure, AError)] { qWarning().noquote() << line; };
  QMetaObject::invokeMethod(QCoreApplication::instance(), say, Qt::QueuedConnection);
}

TWaveSound::TWaveSound(QObject* AParent) : QObject(AParent) {}

TWaveSound::~TWaveSound() = default;

void TWaveSound::SetWaveResource(const QString& APath) {
  QFile file(APath);
  std::optional<TPcm> pcm = file.open(QIODevice::ReadOnly) ? DecodeWave(file.readAll()) : std::nullopt;
  if (pcm && !pcm->Samples.empty())
    FPcm = std::make_shared<const TPcm>(std::move(*pcm));
  else
    FPcm.reset();
}

void TWaveSound::Play() {
  emit OnPlay();
  if (!FPcm)
    return;
  if (!FPlayer)
    FPlayer = std::make_unique<TChimePlayer>();
  FPlayer->Request(FPcm);
}
