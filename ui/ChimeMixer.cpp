/*
 * Mixes chime voices into interleaved 16-bit frames. Start cuts each voice already heard, so it
 * fades out while the new one plays from its start; Mix sums every voice's next frames, advances
 * them, drops the finished ones and clamps the sum. Idle turns true once Mix or Stop has dropped
 * the last voice.
 */
#include "ui/ChimeMixer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

std::size_t TChimeMixer::FadeFrames(std::uint32_t ARate) {
  // One two-hundredth of a second: at 48000 Hz, 240 frames; any rate below 200 still gets one
  // frame.
  return std::max<std::size_t>(1, ARate / 200);
}

double TChimeMixer::FadeGain(std::size_t AFrame, std::size_t AFrames) {
  // Frames are counted from 1 over AFrames + 1, so with 240 frames the first gain is just below 1
  // and the last just above 0.
  return 0.5 * (1.0 + std::cos(std::numbers::pi * static_cast<double>(AFrame + 1) / static_cast<double>(AFrames + 1)));
}

void TChimeMixer::Start(std::shared_ptr<const TPcm> APcm) {
  // A voice not yet heard goes without a fall: nothing of it has sounded, so
  // nothing can click, and a burst of requests between two mixes is one
  // chime.
  std::erase_if(FVoices, [](const TVoice& AVoice) { return !AVoice.Cut && AVoice.Frame == 0; });
  for (TVoice& voice : FVoices)
    voice.Cut = true;
  FVoices.push_back(TVoice{std::move(APcm)});
}

std::size_t TChimeMixer::Mix(std::int16_t* AOut, std::size_t AFrames) {
  if (FVoices.empty()) {
    std::fill_n(AOut, AFrames * FChannels, std::int16_t{0});
    return 0;
  }
  const std::size_t channels = FChannels;
  // Summed in 32 bits so that several voices cannot overflow before the clamp.
  std::vector<std::int32_t> sum(AFrames * channels, 0);
  std::size_t sounding = 0;
  for (TVoice& voice : FVoices) {
    const TPcm& pcm = *voice.Pcm;
    const std::size_t total = pcm.Samples.size() / channels;
    const std::size_t fall = FadeFrames(pcm.Rate);
    std::size_t i = 0;
    // A voice stops at the block's end, at its image's end, or when its fall is complete.
    for (; i < AFrames && voice.Frame < total && !(voice.Cut && voice.Fading >= fall); ++i) {
      const double gain = voice.Cut ? FadeGain(voice.Fading++, fall) : 1.0;
      for (std::size_t c = 0; c < channels; ++c) {
        const std::int16_t sample = pcm.Samples[voice.Frame * channels + c];
        sum[i * channels + c] += voice.Cut ? static_cast<std::int32_t>(std::lround(sample * gain)) : sample;
      }
      ++voice.Frame;
    }
    sounding = std::max(sounding, i);
  }
  std::erase_if(FVoices, [channels](const TVoice& AVoice) {
    return AVoice.Frame >= AVoice.Pcm->Samples.size() / channels ||
           (AVoice.Cut && AVoice.Fading >= FadeFrames(AVoice.Pcm->Rate));
  });
  constexpr std::int32_t low = std::numeric_limits<std::int16_t>::min();
  constexpr std::int32_t high = std::numeric_limits<std::int16_t>::max();
  for (std::size_t i = 0; i < sum.size(); ++i)
    AOut[i] = static_cast<std::int16_t>(std::clamp(sum[i], low, high));
  // While a voice remains, the whole block counts as sound, even where it ended early.
  return FVoices.empty() ? sounding : AFrames;
}

void TChimeMixer::Stop() {
  FVoices.clear();
}

bool TChimeMixer::Idle() const {
  return FVoices.empty();
}
