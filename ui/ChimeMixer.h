// The chime's voices, mixed into what the sound stream plays. Plain code with
// no sound server behind it, so every decision about what sounds when is
// tested in-process; the layer that feeds the server only asks for samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Samples as a sound server takes them: signed 16-bit in the machine's byte
// order, channels interleaved.
struct TPcm {
  std::uint32_t Rate = 0;
  std::uint8_t Channels = 0;
  std::vector<std::int16_t> Samples;
};

class TChimeMixer {
public:
  // Mixes frames of AChannels channels, whatever sounds or not.
  explicit TChimeMixer(std::uint8_t AChannels) : FChannels(AChannels) {}

  // Frames a cut-short chime takes to fall to silence: 5 ms, long enough that
  // the fall has no energy where the ear hears a click, short enough that
  // the two chimes are not heard as one.
  static std::size_t FadeFrames(std::uint32_t ARate);

  // The gain of a cut-short chime AFrame frames into its fall of AFrames: a
  // raised cosine, below 1 from the first frame and above 0 to the last, so
  // the fall joins what was played and ends at silence.
  static double FadeGain(std::size_t AFrame, std::size_t AFrames);

  // Requires a non-empty image of the mixer's channels, at the rate of any
  // still sounding. The chime starts from its first sample at the next frame mixed;
  // one sounding falls to silence from where it was.
  void Start(std::shared_ptr<const TPcm> APcm);

  // Writes AFrames frames of the mix to AOut (silence where nothing sounds)
  // and gives how many of them hold sound: fewer than AFrames only when the
  // last voice ended on the way.
  std::size_t Mix(std::int16_t* AOut, std::size_t AFrames);

  // Forgets every voice, as when the server that played them is gone.
  void Stop();

  // Nothing sounds: the stream can drain and close.
  bool Idle() const;

private:
  struct TVoice {
    std::shared_ptr<const TPcm> Pcm;
    std::size_t Frame = 0; // next frame of the image to play
    // Frames into the fall, for a voice cut short; the voice ends when it
    // reaches the fall's length.
    std::size_t Fading = 0;
    bool Cut = false;
  };

  std::size_t FChannels;
  std::vector<TVoice> FVoices;
};
