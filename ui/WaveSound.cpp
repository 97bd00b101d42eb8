#include "ui/WaveSound.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <dlfcn.h>
#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace {

std::uint32_t ReadLe(const QByteArray& AData, qsizetype APos, int ABytes) {
  std::uint32_t value = 0;
  for (int i = ABytes - 1; i >= 0; --i)
    value = value << 8 | static_cast<std::uint8_t>(AData[APos + i]);
  return value;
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
  case TSoundFailure::Library:
    return QStringLiteral("VoQuintaveo: não foi possível carregar o libpulse (libpulse.so.0)") + silent;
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

namespace {

// libpulse is loaded when the first chime is asked for, not linked: a game
// that is never solved never loads it, and no start-up pays for loading it
// and the codecs it brings in (over a millisecond on X11). These are the
// calls the player makes.
#define QUINTAVEO_PULSE_CALLS(X)                                                                                       \
  X(pa_context_connect)                                                                                                \
  X(pa_context_disconnect)                                                                                             \
  X(pa_context_errno)                                                                                                  \
  X(pa_context_get_state)                                                                                              \
  X(pa_context_new_with_proplist)                                                                                      \
  X(pa_context_set_state_callback)                                                                                     \
  X(pa_context_unref)                                                                                                  \
  X(pa_frame_size)                                                                                                     \
  X(pa_operation_cancel)                                                                                               \
  X(pa_operation_unref)                                                                                                \
  X(pa_proplist_free)                                                                                                  \
  X(pa_proplist_new)                                                                                                   \
  X(pa_proplist_sets)                                                                                                  \
  X(pa_stream_connect_playback)                                                                                        \
  X(pa_stream_disconnect)                                                                                              \
  X(pa_stream_drain)                                                                                                   \
  X(pa_stream_get_state)                                                                                               \
  X(pa_stream_new_with_proplist)                                                                                       \
  X(pa_stream_set_state_callback)                                                                                      \
  X(pa_stream_set_write_callback)                                                                                      \
  X(pa_stream_unref)                                                                                                   \
  X(pa_stream_writable_size)                                                                                           \
  X(pa_stream_write)                                                                                                   \
  X(pa_threaded_mainloop_free)                                                                                         \
  X(pa_threaded_mainloop_get_api)                                                                                      \
  X(pa_threaded_mainloop_new)                                                                                          \
  X(pa_threaded_mainloop_set_name)                                                                                     \
  X(pa_threaded_mainloop_start)                                                                                        \
  X(pa_threaded_mainloop_stop)

struct TPulse {
#define QUINTAVEO_PULSE_MEMBER(AName) decltype(&::AName) AName = nullptr;
  QUINTAVEO_PULSE_CALLS(QUINTAVEO_PULSE_MEMBER)
#undef QUINTAVEO_PULSE_MEMBER
};

// libpulse's calls, loaded on first use; null when the library or one of the
// calls is missing. The library stays loaded.
const TPulse* LoadPulse() {
  static const TPulse* const loaded = []() -> const TPulse* {
    void* library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
      return nullptr;
    static TPulse pulse;
    bool complete = true;
#define QUINTAVEO_PULSE_FIND(AName)                                                                                    \
  pulse.AName = reinterpret_cast<decltype(pulse.AName)>(dlsym(library, #AName));                                       \
  complete = complete && pulse.AName;
    QUINTAVEO_PULSE_CALLS(QUINTAVEO_PULSE_FIND)
#undef QUINTAVEO_PULSE_FIND
    return complete ? &pulse : nullptr;
  }();
  return loaded;
}

// Requires LoadPulse() to have succeeded, as it has for every player that runs.
const TPulse& Pa() {
  return *LoadPulse();
}

} // namespace

// The libpulse side: it opens a stream while a chime sounds and feeds it
// from the mixer whenever the server asks. Everything below runs on the
// threaded main loop's own thread inside libpulse's callbacks, with its lock
// held, except Request, which hands work to that thread on the UI thread
// without the lock; the destructor runs once that thread has ended. The UI
// thread never waits for the server, nor for the loop thread.
class TChimePlayer {
public:
  TChimePlayer();
  ~TChimePlayer();

  // Requires a non-empty image. Queues a restart of the chime.
  void Request(std::shared_ptr<const TPcm> APcm);

private:
  static void OnRequest(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* ASelf);
  static void OnContextState(pa_context* AContext, void* ASelf);
  static void OnStreamState(pa_stream* AStream, void* ASelf);
  static void OnWritable(pa_stream* AStream, std::size_t ABytes, void* ASelf);
  static void OnDrained(pa_stream* AStream, int ASuccess, void* ASelf);
  static void OnAbandonedState(pa_stream* AStream, void*);

  void Connect();
  void Begin();
  void OpenStream();
  void Feed(std::size_t ABytes);
  void CloseStream();
  void CloseDraining();
  void Lost(int AError);
  void DropContext();
  void Warn(TSoundFailure AFailure, int AError = 0);

  pa_threaded_mainloop* FLoop = nullptr;
  pa_context* FContext = nullptr;
  pa_stream* FStream = nullptr;
  std::shared_ptr<const TPcm> FPcm;  // what the next chime plays
  std::optional<TChimeMixer> FMixer; // what FStream plays
  pa_sample_spec FFormat{};          // FStream's
  pa_operation* FDrain = nullptr;    // FStream has had its last samples
  // A stream left to play out its last samples while a newer chime has
  // FStream, and its drain; closed once that drain answers.
  pa_stream* FDraining = nullptr;
  pa_operation* FDrainingOp = nullptr;
  std::vector<std::int16_t> FBuffer;
  // Requests reach the loop thread without its lock: the image to play,
  // and a counter the loop thread is woken by.
  std::atomic<std::shared_ptr<const TPcm>> FNext;
  int FWake = -1;
  pa_io_event* FWakeEvent = nullptr;
  bool FWanted = false;  // a chime waits for the server
  bool FMissing = false; // libpulse could not be loaded
  // One line per player, whatever goes wrong how often.
  std::atomic<bool> FWarned{false};
};

TChimePlayer::TChimePlayer() {
  if (!LoadPulse()) {
    FMissing = true;
    return;
  }
  FLoop = Pa().pa_threaded_mainloop_new();
  if (!FLoop)
    return;
  Pa().pa_threaded_mainloop_set_name(FLoop, "chime");
  FWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (FWake >= 0) {
    pa_mainloop_api* api = Pa().pa_threaded_mainloop_get_api(FLoop);
    FWakeEvent = api->io_new(api, FWake, PA_IO_EVENT_INPUT, &TChimePlayer::OnRequest, this);
  }
  if (!FWakeEvent || Pa().pa_threaded_mainloop_start(FLoop) < 0) {
    if (FWakeEvent) {
      pa_mainloop_api* api = Pa().pa_threaded_mainloop_get_api(FLoop);
      api->io_free(FWakeEvent);
    }
    if (FWake >= 0)
      close(FWake);
    Pa().pa_threaded_mainloop_free(FLoop);
    FLoop = nullptr;
  }
}

TChimePlayer::~TChimePlayer() {
  if (!FLoop)
    return;
  // The loop thread ends first, so no callback and no queued request can run
  // while, or after, what it would use is freed.
  Pa().pa_threaded_mainloop_stop(FLoop);
  CloseStream();
  DropContext();
  pa_mainloop_api* api = Pa().pa_threaded_mainloop_get_api(FLoop);
  api->io_free(FWakeEvent);
  Pa().pa_threaded_mainloop_free(FLoop);
  close(FWake);
}

void TChimePlayer::Request(std::shared_ptr<const TPcm> APcm) {
  if (!FLoop) {
    Warn(FMissing ? TSoundFailure::Library : TSoundFailure::MainLoop);
    return;
  }
  // Never the loop's lock: a UI thread descheduled while holding it on a
  // busy machine would keep the loop thread from topping the stream up, and
  // the stream would run dry just as the restart is due.
  FNext.store(std::move(APcm));
  // Requests that pile up before the loop thread wakes are one restart. A
  // write fails only with the counter full, when one is waiting anyway.
  [[maybe_unused]] const int written = eventfd_write(FWake, 1);
}

void TChimePlayer::OnRequest(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* ASelf) {
  auto* self = static_cast<TChimePlayer*>(ASelf);
  eventfd_t count = 0;
  if (eventfd_read(self->FWake, &count) < 0)
    return;
  self->FPcm = self->FNext.load();
  self->FWanted = true;
  // A context that failed or was ended stays dead: this request replaces it.
  if (self->FContext && !PA_CONTEXT_IS_GOOD(Pa().pa_context_get_state(self->FContext)))
    self->DropContext();
  if (!self->FContext)
    self->Connect();
  else if (Pa().pa_context_get_state(self->FContext) == PA_CONTEXT_READY)
    self->Begin();
  // Otherwise the context is still connecting and starts the chime when ready.
}

void TChimePlayer::Connect() {
  pa_proplist* props = Pa().pa_proplist_new();
  Pa().pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Velzor Quintaveo");
  Pa().pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "velzor-quintaveo");
  FContext = Pa().pa_context_new_with_proplist(Pa().pa_threaded_mainloop_get_api(FLoop), nullptr, props);
  Pa().pa_proplist_free(props);
  if (!FContext) {
    FWanted = false;
    Warn(TSoundFailure::Context);
    return;
  }
  Pa().pa_context_set_state_callback(FContext, &TChimePlayer::OnContextState, this);
  // No autospawn and no retry: a missing server stays missing until the next
  // play request tries again, so nothing runs while nothing plays.
  if (Pa().pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    Lost(Pa().pa_context_errno(FContext));
}

void TChimePlayer::OnContextState(pa_context* AContext, void* ASelf) {
  auto* self = static_cast<TChimePlayer*>(ASelf);
  if (AContext != self->FContext)
    return;
  switch (Pa().pa_context_get_state(AContext)) {
  case PA_CONTEXT_READY:
    if (self->FWanted)
      self->Begin();
    break;
  case PA_CONTEXT_FAILED:
  case PA_CONTEXT_TERMINATED:
    self->Lost(Pa().pa_context_errno(AContext));
    break;
  default:
    break;
  }
}

void TChimePlayer::Lost(int AError) {
  // The server is gone or was never there: a chime waiting for it is dropped.
  // A chime is only ever waited for until the context is ready, so a server
  // lost later, while nothing waits, is not worth a line.
  CloseStream();
  CloseDraining();
  if (FWanted)
    Warn(TSoundFailure::Connection, AError);
  FWanted = false;
}

void TChimePlayer::Begin() {
  FWanted = false;
  // A stream is for one format; an image of another (never the game's own)
  // waits for a stream of its own.
  if (FStream && (FFormat.rate != FPcm->Rate || FFormat.channels != FPcm->Channels))
    CloseStream();
  if (!FStream) {
    FMixer.emplace(FPcm->Channels);
    FMixer->Start(FPcm);
    OpenStream();
    return;
  }
  if (FDrain) {
    // The chime has been handed over whole and the stream is playing out
    // its last samples. Once it has run dry the server waits to start it
    // again, and a chime written then may lose its start: it plays on a
    // stream of its own, and this one closes when played out. An older one
    // still draining goes now, so there are never more than two.
    CloseDraining();
    FDraining = std::exchange(FStream, nullptr);
    FDrainingOp = std::exchange(FDrain, nullptr);
    Pa().pa_stream_set_write_callback(FDraining, nullptr, nullptr);
    Pa().pa_stream_set_state_callback(FDraining, nullptr, nullptr);
    FMixer.emplace(FPcm->Channels);
    FMixer->Start(FPcm);
    OpenStream();
    return;
  }
  // The restart is the mixer's: the same stream plays on, so the new chime
  // follows what the server already holds with no stream to set up.
  FMixer->Start(FPcm);
  if (Pa().pa_stream_get_state(FStream) == PA_STREAM_READY)
    Feed(Pa().pa_stream_writable_size(FStream));
}

void TChimePlayer::OpenStream() {
  FFormat = pa_sample_spec{PA_SAMPLE_S16NE, FPcm->Rate, FPcm->Channels};
  pa_proplist* props = Pa().pa_proplist_new();
  Pa().pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "event");
  FStream = Pa().pa_stream_new_with_proplist(FContext, "Chime", &FFormat, nullptr, props);
  Pa().pa_proplist_free(props);
  if (!FStream) {
    FMixer.reset();
    return;
  }
  Pa().pa_stream_set_state_callback(FStream, &TChimePlayer::OnStreamState, this);
  Pa().pa_stream_set_write_callback(FStream, &TChimePlayer::OnWritable, this);
  // A short buffer: a restart waits behind what the server holds of it.
  // Asked for as a latency, 20 ms topped up every 5 ms, of which the server
  // keeps about half queued, a restart sounds about as soon as a new stream
  // would, and the server's cycle, sized to match, stays well under the
  // desktop's. Started as soon as its first top-up is there.
  const std::size_t frameBytes = Pa().pa_frame_size(&FFormat);
  const auto bytes = [&](std::uint32_t AMs) {
    return static_cast<std::uint32_t>(std::max<std::size_t>(1, FFormat.rate * AMs / 1000) * frameBytes);
  };
  const pa_buffer_attr attr{static_cast<std::uint32_t>(-1), bytes(20), bytes(5), bytes(5),
                            static_cast<std::uint32_t>(-1)};
  if (Pa().pa_stream_connect_playback(FStream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
    CloseStream();
}

void TChimePlayer::OnStreamState(pa_stream* AStream, void* ASelf) {
  auto* self = static_cast<TChimePlayer*>(ASelf);
  if (AStream != self->FStream)
    return;
  switch (Pa().pa_stream_get_state(AStream)) {
  case PA_STREAM_READY:
    self->Feed(Pa().pa_stream_writable_size(AStream));
    break;
  case PA_STREAM_FAILED:
  case PA_STREAM_TERMINATED:
    self->CloseStream();
    break;
  default:
    break;
  }
}

void TChimePlayer::OnWritable(pa_stream* AStream, std::size_t ABytes, void* ASelf) {
  auto* self = static_cast<TChimePlayer*>(ASelf);
  if (AStream == self->FStream)
    self->Feed(ABytes);
}

void TChimePlayer::Feed(std::size_t ABytes) {
  if (!FStream || !FMixer || FMixer->Idle() || ABytes == static_cast<std::size_t>(-1))
    return;
  const std::size_t frameBytes = Pa().pa_frame_size(&FFormat);
  const std::size_t frames = ABytes / frameBytes;
  if (frames == 0)
    return;
  FBuffer.resize(frames * FFormat.channels);
  const std::size_t sounding = FMixer->Mix(FBuffer.data(), frames);
  // libpulse copies the samples.
  if (sounding > 0 &&
      Pa().pa_stream_write(FStream, FBuffer.data(), sounding * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
    CloseStream();
    return;
  }
  if (!FMixer->Idle())
    return;
  // The chime has ended in the mixer: once the server has played it out the
  // stream goes, so none stays open while nothing sounds.
  FDrain = Pa().pa_stream_drain(FStream, &TChimePlayer::OnDrained, this);
  if (!FDrain)
    CloseStream();
}

void TChimePlayer::OnDrained(pa_stream* AStream, int, void* ASelf) {
  auto* self = static_cast<TChimePlayer*>(ASelf);
  if (AStream == self->FDraining) {
    self->CloseDraining();
    return;
  }
  if (AStream != self->FStream || !self->FDrain)
    return;
  Pa().pa_operation_unref(self->FDrain);
  self->FDrain = nullptr;
  self->CloseStream();
}

void TChimePlayer::CloseStream() {
  FMixer.reset();
  if (FDrain) {
    Pa().pa_operation_cancel(FDrain);
    Pa().pa_operation_unref(FDrain);
    FDrain = nullptr;
  }
  if (!FStream)
    return;
  Pa().pa_stream_set_write_callback(FStream, nullptr, nullptr);
  if (Pa().pa_stream_get_state(FStream) == PA_STREAM_CREATING) {
    // Not on the server yet, so it cannot be closed yet: it is closed as soon
    // as it gets there, or it would stay open for good.
    Pa().pa_stream_set_state_callback(FStream, &TChimePlayer::OnAbandonedState, nullptr);
  } else {
    Pa().pa_stream_set_state_callback(FStream, nullptr, nullptr);
    if (Pa().pa_stream_get_state(FStream) == PA_STREAM_READY)
      Pa().pa_stream_disconnect(FStream);
  }
  // The context keeps an abandoned stream until it has ended.
  Pa().pa_stream_unref(FStream);
  FStream = nullptr;
}

void TChimePlayer::CloseDraining() {
  if (!FDraining)
    return;
  if (FDrainingOp) {
    Pa().pa_operation_cancel(FDrainingOp);
    Pa().pa_operation_unref(FDrainingOp);
    FDrainingOp = nullptr;
  }
  if (Pa().pa_stream_get_state(FDraining) == PA_STREAM_READY)
    Pa().pa_stream_disconnect(FDraining);
  Pa().pa_stream_unref(FDraining);
  FDraining = nullptr;
}

void TChimePlayer::OnAbandonedState(pa_stream* AStream, void*) {
  if (Pa().pa_stream_get_state(AStream) == PA_STREAM_READY)
    Pa().pa_stream_disconnect(AStream);
}

void TChimePlayer::DropContext() {
  if (!FContext)
    return;
  CloseStream();
  CloseDraining();
  Pa().pa_context_set_state_callback(FContext, nullptr, nullptr);
  Pa().pa_context_disconnect(FContext);
  Pa().pa_context_unref(FContext);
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
