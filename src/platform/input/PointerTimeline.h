// A recorded pointer: the seed and frame time of the run, then the pointer sample of
// every frame that changed it. Replays and bots feed it to Input in place of the device.
// The text format is described in docs/pointer-timeline.md.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Input.h"

namespace platform {

// A timeline file that cannot be read or written; the message starts "file:line: ".
class TimelineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PointerTimeline {
 public:
  static constexpr int kFormatVersion = 1;
  static constexpr const char* kMagic = "unearth-pointer";

  struct Entry {
    std::uint64_t frame = 0;  // counted from 1
    PointerSample sample;
    bool operator==(const Entry&) const = default;
  };

  PointerTimeline() = default;
  PointerTimeline(std::uint64_t seed, float dt) : seed_(seed), dt_(dt) {}

  // `name` is the file name the errors mention.
  static PointerTimeline Parse(const std::string& text, const std::string& name);
  static PointerTimeline Load(const std::string& path);
  std::string ToText() const;
  void Write(const std::string& path) const;

  // The sample of the last entry at or before `frame`; not held at (0, 0) before the
  // first entry.
  PointerSample SampleAt(std::uint64_t frame) const;
  // Adds the sample of `frame`, which must come after every frame already added.
  // Returns false (and keeps nothing) when it equals the sample already in effect.
  bool Append(std::uint64_t frame, const PointerSample& sample);

  std::uint64_t Seed() const { return seed_; }
  float FrameTime() const { return dt_; }
  void SetSeed(std::uint64_t seed) { seed_ = seed; }
  void SetFrameTime(float dt) { dt_ = dt; }
  const std::vector<Entry>& Entries() const { return entries_; }
  // Frame of the last entry, 0 when there is none.
  std::uint64_t LastFrame() const { return entries_.empty() ? 0 : entries_.back().frame; }

 private:
  std::uint64_t seed_ = 0;
  float dt_ = 1.0f / 60.0f;
  std::vector<Entry> entries_;
};

}  // namespace platform
