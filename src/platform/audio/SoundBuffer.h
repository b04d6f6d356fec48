// A sound ready to play: float samples at the mixer's rate. Buffers handed to the
// mixer are never changed and must outlive it (AudioSystem keeps them).
#pragma once

#include <string>
#include <vector>

namespace platform::audio {

inline constexpr int kSampleRate = 48000;

struct SoundBuffer {
  std::string name;
  int channels = 1;            // 1: mono (effects, panned by the mixer); 2: interleaved stereo
  std::vector<float> samples;  // channels * Frames() values
  std::size_t Frames() const { return samples.size() / static_cast<std::size_t>(channels); }
  double Seconds() const { return static_cast<double>(Frames()) / kSampleRate; }
};

}  // namespace platform::audio
