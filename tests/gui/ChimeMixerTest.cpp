#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

#include "ui/ChimeMixer.h"

namespace {

constexpr std::uint32_t Rate = 8000; // a 5 ms fall is 40 frames
constexpr std::size_t Fall = 40;

// A chime that is never silent and never repeats within a fall, so every
// frame of the mix tells which frame of which voice it holds.
std::shared_ptr<const TPcm> Image(std::size_t AFrames, std::uint8_t AChannels = 1) {
  auto pcm = std::make_shared<TPcm>();
  pcm->Rate = Rate;
  pcm->Channels = AChannels;
  for (std::size_t i = 0; i < AFrames; ++i)
    for (std::uint8_t c = 0; c < AChannels; ++c)
      pcm->Samples.push_back(static_cast<std::int16_t>(3000 + (i * 37 + c * 500) % 2000));
  return pcm;
}

struct TTake {
  std::vector<std::int16_t> Out;
  std::size_t EndedAt = 0; // frames mixed before the mixer first said it was idle
};

// Mixes in chunks of AChunk frames, starting the chime before the frames in
// AStarts (several at one frame are a burst between two mixes), until the
// mixer is idle and AFrames have been mixed; EndedAt stays 0 if it never is.
TTake Play(const std::shared_ptr<const TPcm>& APcm, const std::vector<std::size_t>& AStarts, std::size_t AChunk,
           std::size_t AFrames) {
  TChimeMixer mixer(APcm->Channels);
  TTake take;
  const std::size_t channels = APcm->Channels;
  std::size_t next = 0;
  std::size_t frame = 0;
  bool ended = false;
  // A mixer that never goes idle is caught, not waited for.
  while (frame < AFrames || (!mixer.Idle() && frame < 4 * AFrames)) {
    while (next < AStarts.size() && AStarts[next] == frame) {
      mixer.Start(APcm);
      ++next;
    }
    std::size_t chunk = AChunk;
    if (next < AStarts.size())
      chunk = std::min(chunk, AStarts[next] - frame);
    std::vector<std::int16_t> out(chunk * channels, 1234);
    const std::size_t sounding = mixer.Mix(out.data(), chunk);
    if (!ended && mixer.Idle() && next == AStarts.size()) {
      take.EndedAt = frame + sounding;
      ended = true;
    }
    take.Out.insert(take.Out.end(), out.begin(), out.end());
    frame += chunk;
  }
  return take;
}

// What a voice started at AStart and cut at ACut (none: never) adds at AFrame.
double Voice(const TPcm& APcm, std::size_t AStart, std::size_t ACut, std::size_t AFrame, std::size_t AChannel) {
  const std::size_t total = APcm.Samples.size() / APcm.Channels;
  if (AFrame < AStart || AFrame - AStart >= total)
    return 0;
  const double sample = APcm.Samples[(AFrame - AStart) * APcm.Channels + AChannel];
  if (AFrame < ACut)
    return sample;
  if (AFrame - ACut >= Fall)
    return 0;
  return std::lround(sample * TChimeMixer::FadeGain(AFrame - ACut, Fall));
}

} // namespace

TEST(ChimeMixer, FallIsFiveMillisecondsAndMonotoneFromFullToSilence) {
  EXPECT_EQ(TChimeMixer::FadeFrames(48000), 240u);
  EXPECT_EQ(TChimeMixer::FadeFrames(11025), 55u);
  EXPECT_EQ(TChimeMixer::FadeFrames(Rate), Fall);
  double last = 1.0;
  for (std::size_t i = 0; i < Fall; ++i) {
    const double gain = TChimeMixer::FadeGain(i, Fall);
    EXPECT_LT(gain, last) << "frame " << i;
    EXPECT_GT(gain, 0.0) << "frame " << i;
    last = gain;
  }
  // No step into or out of the fall bigger than a step inside it.
  EXPECT_GT(TChimeMixer::FadeGain(0, Fall), 0.99);
  EXPECT_LT(TChimeMixer::FadeGain(Fall - 1, Fall), 0.01);
}

TEST(ChimeMixer, IdleMixerIsSilent) {
  TChimeMixer mixer(2);
  std::vector<std::int16_t> out(2 * 64, 1234);
  EXPECT_TRUE(mixer.Idle());
  EXPECT_EQ(mixer.Mix(out.data(), 64), 0u);
  EXPECT_EQ(out, std::vector<std::int16_t>(2 * 64, 0));
}

struct TLoneCase {
  std::uint8_t Channels;
  std::size_t Chunk;
};

void PrintTo(const TLoneCase& ACase, std::ostream* AOut) {
  *AOut << int(ACase.Channels) << " channels in chunks of " << ACase.Chunk;
}

class LoneChime : public testing::TestWithParam<TLoneCase> {};

// The chime is the image's samples exactly, however the server asks for
// them, then the mixer is idle and silent.
TEST_P(LoneChime, IsTheImageThenIdleAndSilent) {
  const auto pcm = Image(1000, GetParam().Channels);
  const TTake take = Play(pcm, {0}, GetParam().Chunk, 1200);
  EXPECT_EQ(take.EndedAt, 1000u);
  const std::vector<std::int16_t> chime(take.Out.begin(), take.Out.begin() + pcm->Samples.size());
  EXPECT_EQ(chime, pcm->Samples);
  EXPECT_TRUE(std::all_of(take.Out.begin() + pcm->Samples.size(), take.Out.end(), [](auto s) { return s == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Chunks, LoneChime,
                         testing::Values(TLoneCase{1, 1}, TLoneCase{1, 7}, TLoneCase{1, 256}, TLoneCase{1, 1000},
                                         TLoneCase{1, 4096}, TLoneCase{2, 7}, TLoneCase{2, 256}));

struct TRestartCase {
  const char* Name;
  std::vector<std::size_t> Starts;
  std::size_t Chunk;
};

void PrintTo(const TRestartCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class Restart : public testing::TestWithParam<TRestartCase> {};

// Every voice but the last is cut by the next request that comes after it
// has sounded: it plays on exactly to the request, falls to silence over
// 5 ms from there, and the new chime starts from its first sample at the
// request. Requests before a voice has sounded leave one voice.
TEST_P(Restart, OldVoiceFallsFromWhereItWasAndNewOneStartsAtTheRequest) {
  const auto pcm = Image(1000);
  const TRestartCase& test = GetParam();
  const TTake take = Play(pcm, test.Starts, test.Chunk, 1200);
  std::vector<std::size_t> voices; // when each voice that sounds started
  for (std::size_t start : test.Starts) {
    if (!voices.empty() && voices.back() == start)
      voices.pop_back();
    voices.push_back(start);
  }
  for (std::size_t frame = 0; frame < take.Out.size(); ++frame) {
    double expected = 0;
    for (std::size_t v = 0; v < voices.size(); ++v)
      expected += Voice(*pcm, voices[v], v + 1 < voices.size() ? voices[v + 1] : SIZE_MAX, frame, 0);
    ASSERT_EQ(take.Out[frame], expected) << test.Name << " frame " << frame;
  }
  EXPECT_EQ(take.EndedAt, voices.back() + 1000);

  // Apart from the new chime, what is left is the cut one falling: never
  // louder than where it was cut, monotonically less, and gone 5 ms on.
  const std::size_t cut = voices.back();
  const std::size_t before = voices.front();
  if (voices.size() == 2 && cut - before + Fall <= 1000) {
    double last = 1.0;
    for (std::size_t i = 0; i < Fall + 10; ++i) {
      const double rest = take.Out[cut + i] - pcm->Samples[i];
      const double gain = rest / pcm->Samples[cut - before + i];
      EXPECT_LE(gain, last + 1.0 / 3000) << test.Name << " frame " << i << " of the fall";
      EXPECT_GE(gain, 0.0);
      if (i >= Fall) {
        EXPECT_EQ(rest, 0.0) << test.Name << " frame " << i << " after the fall";
      }
      last = gain;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, Restart,
    testing::Values(TRestartCase{"at the start", {0, 1}, 64}, TRestartCase{"in the middle", {0, 500}, 64},
                    TRestartCase{"in the middle, one frame at a time", {0, 500}, 1},
                    TRestartCase{"in the middle, in one big chunk", {0, 500}, 4096},
                    TRestartCase{"in the last 5 ms", {0, 985}, 64}, TRestartCase{"at the last frame", {0, 999}, 64},
                    TRestartCase{"during a fall", {0, 300, 320}, 64},
                    TRestartCase{"a burst before anything sounds", {0, 0, 0, 0}, 64},
                    TRestartCase{"a burst between two mixes", {0, 400, 400, 400, 400}, 64},
                    TRestartCase{"a burst every 3 ms", {0, 24, 48, 72, 96, 120, 144, 168}, 16},
                    TRestartCase{"after the chime ended", {0, 1100}, 64}),
    [](const testing::TestParamInfo<TRestartCase>& AInfo) { return "case" + std::to_string(AInfo.index); });

// A server gone drops every voice at once: the next chime starts alone.
TEST(ChimeMixer, StopForgetsEveryVoice) {
  const auto pcm = Image(1000);
  TChimeMixer mixer(1);
  mixer.Start(pcm);
  std::vector<std::int16_t> out(100);
  mixer.Mix(out.data(), out.size());
  mixer.Start(pcm);
  mixer.Stop();
  EXPECT_TRUE(mixer.Idle());
  EXPECT_EQ(mixer.Mix(out.data(), out.size()), 0u);
  mixer.Start(pcm);
  mixer.Mix(out.data(), out.size());
  EXPECT_EQ(out, std::vector<std::int16_t>(pcm->Samples.begin(), pcm->Samples.begin() + 100));
}
