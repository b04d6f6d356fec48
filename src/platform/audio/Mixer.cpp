/*
 * Turns queued play, stop and gain commands into blocks of mixed stereo. The public calls pack
 * their input into a Command, Push hands it over through the ring, and nothing takes effect until
 * the next Render applies it. Render then adds up the effect voices and at most two music slots,
 * and last puts the sum through master gain and the limiter. Voices, slots and current gains are
 * touched only on the rendering side and need no lock; atomics carry the ring indices and the
 * counters other threads read. Voices and slots hold bare pointers, so a sound must outlive its
 * playing.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::audio {

namespace {
// A stolen or stopped voice fades over 2 ms instead of clicking off.
constexpr int kReleaseFrames = kSampleRate / 500;
// Master and music gain changes glide over about 10 ms.
constexpr float kGainGlide = 1.0f / (kSampleRate / 100.0f);

float Approach(float v, float target, float step) {
  if (v < target) return std::min(v + step, target);
  if (v > target) return std::max(v - step, target);
  return v;
}
// Many voices at once may add up past full scale: above the knee the level bends
// smoothly toward 1 instead of clipping into a crackle.
constexpr float kKnee = 0.8f;
// The curve meets the straight part at the knee with the same slope, so there is no audible
// corner. An input of 1.0 gives 0.8 + 0.2 * tanh(1), about 0.95.
float SoftLimit(float x) {
  const float a = std::fabs(x);
  if (a <= kKnee) return x;
  const float y = kKnee + (1.0f - kKnee) * std::tanh((a - kKnee) / (1.0f - kKnee));
  return x < 0.0f ? -y : y;
}
}  // namespace

Mixer::Mixer(int maxVoices) : maxVoices_(std::max(1, maxVoices)), voices_(static_cast<std::size_t>(2 * maxVoices_)) {}

// One entry stays free so that equal indices can only mean empty, which leaves room for 511
// waiting commands. The release store publishes the entry only once it is fully written, and the
// acquire load keeps an entry from being reused while it is still being read. The head is advanced
// without a compare, so only one thread may push.
bool Mixer::Push(const Command& c) {
  const std::size_t head = head_.load(std::memory_order_relaxed);
  const std::size_t next = (head + 1) % kRing;
  if (next == tail_.load(std::memory_order_acquire)) return false;
  ring_[head] = c;
  head_.store(next, std::memory_order_release);
  return true;
}

bool Mixer::Play(const SoundBuffer* sound, const VoiceParams& params) {
  // Voices read one sample per frame and get their stereo place from pan, so only mono is
  // accepted. An empty sound would make StartVoice divide by zero frames.
  if (!sound || sound->channels != 1 || sound->samples.empty()) return false;
  Command c;
  c.op = Op::Play;
  c.sound = sound;
  c.params = params;
  c.sent = std::chrono::steady_clock::now();
  return Push(c);
}

bool Mixer::PlayMusic(const SoundBuffer* music, float gain, float fadeSeconds) {
  // Render reads a music sample before it checks the length, so empty music has to be refused
  // here.
  if (!music || music->samples.empty()) return false;
  Command c;
  c.op = Op::PlayMusic;
  c.sound = music;
  c.params.gain = gain;
  c.value = fadeSeconds;
  return Push(c);
}

bool Mixer::PushValue(Op op, float value) {
  Command c;
  c.op = op;
  c.value = value;
  return Push(c);
}

bool Mixer::StopMusic(float fadeSeconds) { return PushValue(Op::StopMusic, fadeSeconds); }
bool Mixer::StopEffects() { return PushValue(Op::StopEffects, 0.0f); }
bool Mixer::SetMasterGain(float gain) { return PushValue(Op::MasterGain, gain); }
bool Mixer::SetMusicGain(float gain) { return PushValue(Op::MusicGain, gain); }
bool Mixer::SetMuted(bool muted) { return PushValue(Op::Mute, muted ? 1.0f : 0.0f); }

void Mixer::StartVoice(const Command& c) {
  int sounding = 0;
  Voice* victim = nullptr;
  float victimScore = 0.0f;
  for (Voice& v : voices_) {
    // Fading voices do not count toward the limit: a stolen one keeps its slot until its release
    // ends, while the new sound starts in a spare.
    if (!v.active || v.release > 0) continue;
    ++sounding;
    // A voice of gain 0.5 with half left scores 0.25 and is taken before one of gain 0.3 that has
    // just begun.
    const double left = 1.0 - v.position / static_cast<double>(v.sound->Frames());
    const float score = v.gain * static_cast<float>(std::max(0.0, left));
    if (!victim || score < victimScore || (score == victimScore && v.started < victim->started)) {
      victim = &v;
      victimScore = score;
    }
  }
  if (sounding >= maxVoices_ && victim) {
    victim->release = kReleaseFrames;
    stolen_.fetch_add(1, std::memory_order_relaxed);
  }
  Voice* slot = nullptr;
  for (Voice& v : voices_)
    if (!v.active) {
      slot = &v;
      break;
    }
  if (!slot) {
    // Every spare slot is still fading out: cut the one nearest its end.
    for (Voice& v : voices_)
      if (v.release > 0 && (!slot || v.release < slot->release)) slot = &v;
  }
  if (!slot) return;
  const float pan = std::clamp(c.params.pan, -1.0f, 1.0f);
  // Maps -1..1 to a quarter circle. The factor of root two makes the centre play at the plain gain
  // on both sides, while a hard pan gives 1.41 on one side and 0 on the other.
  const float angle = (pan + 1.0f) * 0.25f * 3.14159265f;
  const float gain = std::max(0.0f, c.params.gain);
  *slot = Voice{};
  slot->sound = c.sound;
  slot->pitch = std::clamp(c.params.pitch, 0.05f, 8.0f);
  slot->gain = gain;
  slot->gainL = gain * std::cos(angle) * 1.41421356f;
  slot->gainR = gain * std::sin(angle) * 1.41421356f;
  slot->started = ++startCounter_;
  slot->active = true;
  const auto waited = std::chrono::steady_clock::now() - c.sent;
  lastLatencyUs_.store(std::chrono::duration_cast<std::chrono::microseconds>(waited).count(),
                       std::memory_order_relaxed);
}

void Mixer::Apply(const Command& c) {
  switch (c.op) {
    case Op::Play: StartVoice(c); break;
    case Op::PlayMusic: {
      // At least one frame, so a fade time of zero switches at once instead of dividing by zero.
      const int frames = std::max(1, static_cast<int>(c.value * kSampleRate));
      MusicSlot& incoming = music_[0].sound ? music_[1] : music_[0];
      MusicSlot& outgoing = music_[0].sound ? music_[0] : music_[1];
      if (music_[0].sound && music_[1].sound) {
        // A third piece mid-fade: drop whichever is quieter and fade the other out.
        MusicSlot& quieter = music_[0].fade < music_[1].fade ? music_[0] : music_[1];
        MusicSlot& louder = music_[0].fade < music_[1].fade ? music_[1] : music_[0];
        louder.fadeStep = -louder.fade / static_cast<float>(frames);
        quieter = MusicSlot{};
        quieter.sound = c.sound;
        quieter.fade = 0.0f;
        quieter.fadeStep = 1.0f / static_cast<float>(frames);
      } else {
        // The small floor keeps the step negative even if the piece is still at fade 0, since
        // Render frees a slot only when its step is negative.
        if (outgoing.sound) outgoing.fadeStep = -std::max(outgoing.fade, 1e-6f) / static_cast<float>(frames);
        incoming = MusicSlot{};
        incoming.sound = c.sound;
        incoming.fade = 0.0f;
        incoming.fadeStep = 1.0f / static_cast<float>(frames);
      }
      musicGainTarget_ = std::max(0.0f, c.params.gain);
      break;
    }
    case Op::StopMusic: {
      const int frames = std::max(1, static_cast<int>(c.value * kSampleRate));
      for (MusicSlot& m : music_)
        if (m.sound) m.fadeStep = -std::max(m.fade, 1e-6f) / static_cast<float>(frames);
      break;
    }
    case Op::StopEffects:
      // Voices already fading keep their count, so a repeated stop does not restart their fade.
      for (Voice& v : voices_)
        if (v.active && v.release == 0) v.release = kReleaseFrames;
      break;
    case Op::MasterGain: masterTarget_ = std::max(0.0f, c.value); break;
    case Op::MusicGain: musicGainTarget_ = std::max(0.0f, c.value); break;
    case Op::Mute: muted_ = c.value != 0.0f; break;
  }
}

void Mixer::Render(float* out, int frames) {
  std::size_t tail = tail_.load(std::memory_order_relaxed);
  const std::size_t head = head_.load(std::memory_order_acquire);
  while (tail != head) {
    Apply(ring_[tail]);
    tail = (tail + 1) % kRing;
  }
  // Stored only after the commands are applied, so Push cannot overwrite an entry still in use.
  tail_.store(tail, std::memory_order_release);

  const std::size_t n = static_cast<std::size_t>(std::max(0, frames));
  std::memset(out, 0, n * 2 * sizeof(float));

  int sounding = 0;
  for (Voice& v : voices_) {
    if (!v.active) continue;
    const float* s = v.sound->samples.data();
    const std::size_t size = v.sound->Frames();
    double pos = v.position;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t idx = static_cast<std::size_t>(pos);
      if (idx >= size) {
        v.active = false;
        break;
      }
      const float frac = static_cast<float>(pos - static_cast<double>(idx));
      // Past the last sample the interpolation runs toward silence, not beyond the buffer.
      const float next = idx + 1 < size ? s[idx + 1] : 0.0f;
      float x = s[idx] + (next - s[idx]) * frac;
      if (v.release > 0) {
        x *= static_cast<float>(v.release) / kReleaseFrames;
        if (--v.release == 0) {
          v.active = false;
          break;
        }
      }
      out[2 * i] += x * v.gainL;
      out[2 * i + 1] += x * v.gainR;
      pos += v.pitch;
    }
    v.position = pos;
    if (v.active && v.release == 0) ++sounding;
  }
  activeVoices_.store(sounding, std::memory_order_relaxed);

  for (MusicSlot& m : music_) {
    if (!m.sound) continue;
    const float* s = m.sound->samples.data();
    const std::size_t size = m.sound->Frames();
    const bool stereo = m.sound->channels == 2;
    // Glide a copy: advancing the member here would start the second slot where the first one
    // ended.
    float gain = musicGain_;
    for (std::size_t i = 0; i < n; ++i) {
      const float l = stereo ? s[2 * m.position] : s[m.position];
      const float r = stereo ? s[2 * m.position + 1] : l;
      gain = Approach(gain, musicGainTarget_, kGainGlide);
      const float g = m.fade * gain;
      out[2 * i] += l * g;
      out[2 * i + 1] += r * g;
      m.fade = std::clamp(m.fade + m.fadeStep, 0.0f, 1.0f);
      if (++m.position >= size) m.position = 0;
      if (m.fade <= 0.0f && m.fadeStep < 0.0f) {
        m = MusicSlot{};
        break;
      }
    }
  }
  // One glide for both slots: advance the shared music gain by this buffer.
  for (std::size_t i = 0; i < n; ++i) musicGain_ = Approach(musicGain_, musicGainTarget_, kGainGlide);

  // Mute only changes the target, so voices and music keep moving along silently and the old level
  // glides back afterwards.
  const float target = muted_ ? 0.0f : masterTarget_;
  for (std::size_t i = 0; i < n; ++i) {
    master_ = Approach(master_, target, kGainGlide);
    out[2 * i] = SoftLimit(out[2 * i] * master_);
    out[2 * i + 1] = SoftLimit(out[2 * i + 1] * master_);
  }
  framesRendered_.fetch_add(n, std::memory_order_relaxed);
}

}  // namespace platform::audio
