// Mixes many voices (gain, pan, pitch) and one looping music channel into interleaved
// stereo floats. The game thread only pushes commands into a fixed ring; the audio
// thread drains it at the start of each Render, so neither ever waits for the other.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/audio/SoundBuffer.h"

namespace platform::audio {

struct VoiceParams {
  float gain = 1.0f;   // linear
  float pan = 0.0f;    // -1 left .. 1 right (equal power)
  float pitch = 1.0f;  // playback rate; 2 is an octave up
};

class Mixer {
 public:
  // At most `maxVoices` effects sound at once; a new one beyond that takes the place of
  // the quietest (gain times the share still to play, so of two equal ones the older).
  explicit Mixer(int maxVoices = 32);

  // --- game thread ---
  // False when the command ring is full (the sound is dropped).
  bool Play(const SoundBuffer* sound, const VoiceParams& params);
  // Music loops until replaced or stopped; a new piece cross-fades over `fadeSeconds`.
  bool PlayMusic(const SoundBuffer* music, float gain, float fadeSeconds);
  bool StopMusic(float fadeSeconds);
  bool StopEffects();  // every effect voice, with a short fade
  bool SetMasterGain(float gain);
  bool SetMusicGain(float gain);
  // Mute (focus lost, app in the background) without losing the master setting.
  bool SetMuted(bool muted);

  // --- audio thread ---
  // Writes `frames` stereo frames (2 * frames floats) to `out`, replacing what was there.
  // Levels above 0.8 are bent smoothly toward full scale, never past it.
  void Render(float* out, int frames);

  // Seen from any thread, for tests and measurement.
  int ActiveVoices() const { return activeVoices_.load(std::memory_order_relaxed); }
  int MaxVoices() const { return maxVoices_; }
  std::uint64_t FramesRendered() const { return framesRendered_.load(std::memory_order_relaxed); }
  std::uint64_t VoicesStolen() const { return stolen_.load(std::memory_order_relaxed); }
  // Time from the newest Play() to the Render that wrote that voice's first sample,
  // in microseconds, and how far into that buffer it started (frames); -1 before any.
  std::int64_t LastStartLatencyMicros() const { return lastLatencyUs_.load(std::memory_order_relaxed); }

 private:
  enum class Op : std::uint8_t { Play, PlayMusic, StopMusic, StopEffects, MasterGain, MusicGain, Mute };
  struct Command {
    Op op = Op::Play;
    const SoundBuffer* sound = nullptr;
    VoiceParams params;
    float value = 0.0f;
    std::chrono::steady_clock::time_point sent;
  };
  struct Voice {
    const SoundBuffer* sound = nullptr;
    double position = 0.0;
    float pitch = 1.0f;
    float gainL = 0.0f, gainR = 0.0f, gain = 0.0f;
    int release = 0;  // > 0: fading out over this many frames left
    std::uint64_t started = 0;
    bool active = false;
  };
  struct MusicSlot {
    const SoundBuffer* sound = nullptr;
    std::size_t position = 0;
    float fade = 0.0f;      // 0..1 current share
    float fadeStep = 0.0f;  // per frame, signed
  };

  bool Push(const Command& c);
  bool PushValue(Op op, float value);  // a command that carries one number
  void Apply(const Command& c);
  void StartVoice(const Command& c);

  static constexpr std::size_t kRing = 512;
  std::array<Command, kRing> ring_{};
  std::atomic<std::size_t> head_{0};  // written by the game thread
  std::atomic<std::size_t> tail_{0};  // written by the audio thread

  // Audio thread only.
  int maxVoices_;
  std::vector<Voice> voices_;  // 2 * maxVoices: the second half holds releasing voices
  std::array<MusicSlot, 2> music_{};
  float master_ = 1.0f, masterTarget_ = 1.0f;
  float musicGain_ = 1.0f, musicGainTarget_ = 1.0f;
  bool muted_ = false;
  std::uint64_t startCounter_ = 0;

  std::atomic<int> activeVoices_{0};
  std::atomic<std::uint64_t> framesRendered_{0};
  std::atomic<std::uint64_t> stolen_{0};
  std::atomic<std::int64_t> lastLatencyUs_{-1};
};

}  // namespace platform::audio
