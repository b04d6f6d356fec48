// A recorded pointer: the seed and frame time of the run, then the pointer sample of
// every frame that changed it (and, from version 2, the time of each frame that took
// another than the header's, as a window's frames do). Replays and bots feed it to Input in place of the device.
//
// The file is UTF-8 text, one item a line; `#` starts a comment, blank lines are skipped,
// fields are separated by spaces or tabs:
//
//   unearth-pointer 2        format name and version (first line, required; 1 still reads)
//   seed 42                  the run's random seed, a whole number (required)
//   dt 0.016666668           the frame time in seconds, above 0 (required)
//   frames 900               version 2, optional: the recording's last frame
//   1 360 640 0              frame x y held [dt]
//   30 360 640 1
//   31 372.5 610 1 0.0833    version 2: this frame took 0.0833 s
//
// Frames are counted from 1 and strictly increase. x and y are drawable pixels from the
// bottom left of the frame (decimals in "C" notation); held is 1 while the finger or the
// left mouse button is down, else 0. A frame line gives the pointer from that frame on,
// until the next line; before the first line the pointer is up at (0, 0). The optional
// fifth field is the time of that frame alone; every frame without one takes the header's
// dt. Recording writes a line only for frames whose sample differs from the one before
// or whose time differs from the header's. A replay ends at the last frame: `frames`, or
// the last frame line when it is missing (version 1).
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
  static constexpr int kFormatVersion = 2;
  static constexpr int kOldestFormatVersion = 1;
  static constexpr const char* kMagic = "unearth-pointer";
  // 64 MiB: hours of input recorded every frame; Load refuses a larger file.
  static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

  struct Entry {
    std::uint64_t frame = 0;  // counted from 1
    PointerSample sample;
    float frameTime = 0.0f;  // seconds this frame took; 0: the header's dt
    bool operator==(const Entry&) const = default;
  };

  PointerTimeline() = default;
  PointerTimeline(std::uint64_t seed, float dt) : seed_(seed), dt_(dt) {}

  // `name` is the file name the errors mention.
  static PointerTimeline Parse(const std::string& text, const std::string& name);
  // Reads a regular file of at most kMaxFileBytes; anything else is refused naming it.
  static PointerTimeline Load(const std::string& path);
  std::string ToText() const;
  void Write(const std::string& path) const;

  // The sample of the last entry at or before `frame`; not held at (0, 0) before the
  // first entry.
  PointerSample SampleAt(std::uint64_t frame) const;
  // Adds the sample of `frame`, which must come after every frame already added (kept
  // or not; else std::invalid_argument). Returns false (and keeps nothing) when it
  // equals the sample already in effect.
  // `frameTime` (above 0) is the time that frame took, kept where it differs from the
  // header's dt; 0 for the header's.
  bool Append(std::uint64_t frame, const PointerSample& sample, float frameTime = 0.0f);
  // The time frame `frame` takes in a replay: its own, or the header's dt.
  float FrameTimeAt(std::uint64_t frame) const;
  bool HasOwnFrameTimes() const;
  // The recording's last frame (at or after the last entry), written as `frames`.
  void SetLength(std::uint64_t frames);

  std::uint64_t Seed() const { return seed_; }
  float FrameTime() const { return dt_; }
  void SetSeed(std::uint64_t seed) { seed_ = seed; }
  void SetFrameTime(float dt) { dt_ = dt; }
  const std::vector<Entry>& Entries() const { return entries_; }
  // Frame of the last entry, 0 when there is none.
  std::uint64_t LastEntryFrame() const { return entries_.empty() ? 0 : entries_.back().frame; }
  // The last frame of the recording: its length when known, else the last entry's.
  std::uint64_t LastFrame() const { return length_ > LastEntryFrame() ? length_ : LastEntryFrame(); }

 private:
  std::uint64_t seed_ = 0;
  float dt_ = 1.0f / 60.0f;
  std::vector<Entry> entries_;
  std::uint64_t length_ = 0;  // 0: unknown
  std::uint64_t lastAppended_ = 0;  // kept or not, so a frame is never recorded twice
};

}  // namespace platform
