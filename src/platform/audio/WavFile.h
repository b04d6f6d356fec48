// 16-bit PCM WAV files: written as a run goes (header patched on Close), and read back
// by tests and tools.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::audio {

class WavWriter {
 public:
  // Throws std::runtime_error naming the file when it cannot be created.
  WavWriter(const std::string& path, int channels, int sampleRate);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  // Interleaved floats in [-1, 1] (clamped), channels * frames values.
  void Write(const float* samples, std::size_t frames);
  // Finishes the header; false when the disk refused the data. Called by the destructor.
  bool Close();
  std::uint64_t FramesWritten() const { return frames_; }

 private:
  std::FILE* f_ = nullptr;
  std::string path_;
  int channels_;
  int sampleRate_;
  std::uint64_t frames_ = 0;
  bool ok_ = true;
  std::vector<std::int16_t> scratch_;
};

struct WavData {
  int channels = 0;
  int sampleRate = 0;
  std::vector<float> samples;  // interleaved, scaled back to [-1, 1]
  std::size_t Frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};
// Reads a 16-bit PCM WAV; throws std::runtime_error naming the file and what is wrong.
WavData ReadWav(const std::string& path);
// Writes a whole buffer at once.
void WriteWav(const std::string& path, const float* samples, std::size_t frames, int channels, int sampleRate);

}  // namespace platform::audio
