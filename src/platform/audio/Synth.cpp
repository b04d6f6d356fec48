/*
 * Computes samples from descriptions, keeping no state between calls, so the same description
 * gives the same sound. Both Render overloads go through RenderLayer, which runs one oscillator or
 * noise source through an optional filter and an envelope and adds the result to a buffer. A sound
 * sums its layers into one mono buffer; music renders each distinct note once and adds copies of
 * it into a stereo loop. FinishTail fades the end of a sound or note, and Scale comes last, so
 * gains only set the balance within a mix.
 */
#include "platform/audio/Synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>

namespace platform::audio {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kSr = static_cast<float>(kSampleRate);
// Every sound ends with this much fade to exact zero, whatever a filter still rings.
constexpr int kTailFrames = kSampleRate / 500;

// Smooths the corner of a naive step so square and saw waves do not alias into hiss.
float PolyBlep(double t, double dt) {
  // The sample just after a step: the correction runs from -1 at the step to 0 one sample later.
  if (t < dt) {
    const double x = t / dt;
    return static_cast<float>(x + x - x * x - 1.0);
  }
  // The sample just before the step, mirrored: from 0 up to 1 at the wrap. A square's -1 and +1
  // thus both meet at 0.
  if (t > 1.0 - dt) {
    const double x = (t - 1.0) / dt;
    return static_cast<float>(x * x + x + x + 1.0);
  }
  return 0.0f;
}

float EnvelopeAt(const Envelope& e, float hold, float t) {
  if (t < 0.0f) return 0.0f;
  if (t < e.attack) return e.attack > 0.0f ? t / e.attack : 1.0f;
  t -= e.attack;
  if (t < e.decay) {
    const float u = 1.0f - t / e.decay;
    return e.sustain + (1.0f - e.sustain) * u * u;
  }
  t -= e.decay;
  if (t < hold) return e.sustain;
  t -= hold;
  if (t < e.release) {
    const float u = 1.0f - t / e.release;
    return e.sustain * u * u;
  }
  return 0.0f;
}

// ic1 and ic2 carry the signal from sample to sample, while Tune changes only the coefficients, so
// a sweep can retune without resetting the sound. Tune must come before Run: with zero
// coefficients, lowpass and bandpass give silence.
struct Svf {
  double ic1 = 0.0, ic2 = 0.0;
  double k = 1.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
  void Tune(float cutoff, float q) {
    // tan() grows without bound towards half the sample rate, so the cutoff stops at 0.45 * 48000
    // = 21600 Hz. Content may ask for 24000, and pitch can push it higher still.
    const double fc = std::clamp(static_cast<double>(cutoff), 10.0, 0.45 * kSr);
    const double g = std::tan(kPi * fc / kSr);
    k = 1.0 / std::max(0.05f, q);
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  float Run(FilterKind kind, float x) {
    const double v3 = x - ic2;
    const double v1 = a1 * ic1 + a2 * v3;
    const double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0 * v1 - ic1;
    ic2 = 2.0 * v2 - ic2;
    switch (kind) {
      case FilterKind::Lowpass: return static_cast<float>(v2);
      case FilterKind::Highpass: return static_cast<float>(x - k * v1 - v2);
      case FilterKind::Bandpass: return static_cast<float>(v1);
      case FilterKind::None: break;
    }
    return x;
  }
};

// Whole samples for a length in seconds; float sums of round times (0.01 + 0.04 ...)
// must not gain a sample.
std::size_t FramesOf(float seconds) {
  // 0.05f lies a hair above 0.05 and gives about 2400.00004 samples; a plain ceil would make that
  // 2401.
  return static_cast<std::size_t>(std::ceil(static_cast<double>(seconds) * kSr - 1e-3));
}

// A state of 0 would stay 0 for good, which is why RenderLayer replaces a zero seed with 1.
std::uint32_t NextNoise(std::uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

// Moves by equal ratios: from 400 to 100, half way is 200. An end of 0 returns the start, which
// makes the per-sample ratio in RenderLayer exactly 1.
float Sweep(float from, float to, float share) {
  if (to <= 0.0f || from <= 0.0f) return from;
  return from * std::pow(to / from, std::clamp(share, 0.0f, 1.0f));
}

}  // namespace

void RenderLayer(const Layer& layer, std::uint32_t seed, float pitch, float gateSeconds, std::vector<float>& out,
                 std::size_t at, float gain) {
  const Envelope& e = layer.envelope;
  // The gate covers attack and decay too: 0.1 s with an attack of 0.02 and a decay of 0.05 leaves
  // 0.03 s of hold. A shorter gate leaves none, but attack and decay still play in full.
  const float hold = gateSeconds >= 0.0f ? std::max(0.0f, gateSeconds - e.attack - e.decay) : e.hold;
  const float length = e.sustain > 0.0f ? e.attack + e.decay + hold + e.release : e.attack + e.decay;
  const std::size_t start = at + static_cast<std::size_t>(std::lround(layer.delay * kSr));
  const std::size_t frames = FramesOf(length);
  if (out.size() < start + frames) out.resize(start + frames, 0.0f);
  std::uint32_t noise = seed ? seed : 1u;
  float held = 0.0f;
  double phase = 0.0;
  Svf svf;
  // Sweeps are exponential: a fixed ratio per sample instead of a power each sample.
  const double steps = static_cast<double>(std::max<std::size_t>(1, FramesOf(length)));
  // The start frequency is a divisor and must be above 0. Pitch is left out of the ratio, so a
  // sweep spans the same interval on every note.
  const double fStep = std::pow(static_cast<double>(Sweep(layer.frequency, layer.frequencyEnd, 1.0f)) / layer.frequency, 1.0 / steps);
  // The cutoff follows the note for tonal waves, so timbre stays alike across pitches; for noise
  // it stays where it was set.
  const float cutoffStart = layer.cutoff * (layer.wave == Wave::Noise ? 1.0f : pitch);
  const double cStep = std::pow(static_cast<double>(Sweep(layer.cutoff, layer.cutoffEnd, 1.0f)) / layer.cutoff, 1.0 / steps);
  double fNow = static_cast<double>(layer.frequency) * pitch;
  double cNow = cutoffStart;
  const bool filtered = layer.filter != FilterKind::None;
  if (filtered) svf.Tune(cutoffStart, layer.resonance);
  // A swept filter is retuned every few samples; its tan() is the costly part of a sound.
  constexpr std::size_t kRetune = 8;
  for (std::size_t i = 0; i < frames; ++i) {
    const float t = static_cast<float>(i) / kSr;
    float f = static_cast<float>(fNow);
    fNow *= fStep;
    if (layer.vibratoDepth > 0.0f)
      f *= 1.0f + layer.vibratoDepth * static_cast<float>(std::sin(2.0 * kPi * layer.vibratoRate * t));
    const double dt = std::clamp(static_cast<double>(f) / kSr, 0.0, 1.0);
    float x = 0.0f;
    switch (layer.wave) {
      case Wave::Sine: x = static_cast<float>(std::sin(2.0 * kPi * phase)); break;
      case Wave::Square: {
        const double duty = std::clamp(static_cast<double>(layer.duty), 0.01, 0.99);
        x = phase < duty ? 1.0f : -1.0f;
        x += PolyBlep(phase, dt);
        // The falling edge is at duty, so the phase is shifted to put that edge at 0: with duty
        // 0.25, phase 0.25 becomes 0.
        x -= PolyBlep(std::fmod(phase + 1.0 - duty, 1.0), dt);
        break;
      }
      case Wave::Triangle: x = static_cast<float>(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase); break;
      case Wave::Saw: x = static_cast<float>(2.0 * phase - 1.0) - PolyBlep(phase, dt); break;
      case Wave::Noise:
        // A new value is drawn whenever a cycle ends: 12000 Hz gives dt 0.25, so every fourth
        // sample. The top 24 bits fit a float exactly and map to -1 up to just below 1.
        if (i == 0 || phase + dt >= 1.0 || dt >= 1.0)
          held = static_cast<float>(NextNoise(noise) >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
        x = held;
        break;
    }
    phase += dt;
    if (phase >= 1.0) phase -= std::floor(phase);
    if (filtered) {
      if (cStep != 1.0 && i % kRetune == 0) svf.Tune(static_cast<float>(cNow), layer.resonance);
      x = svf.Run(layer.filter, x);
      // Advanced for each sample, not for each retune, so kRetune does not change how long the
      // sweep takes.
      cNow *= cStep;
    }
    out[start + i] += x * EnvelopeAt(e, hold, t) * layer.gain * gain;
  }
}

namespace {
// Over 96 frames, the last sample is multiplied by 0, the one before by 1/96, and so on. A sound
// has these frames added after its longest layer; a music note has none, so its own last 2 ms
// fade.
void FinishTail(std::vector<float>& s) {
  const std::size_t n = std::min<std::size_t>(s.size(), kTailFrames);
  for (std::size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}
float Peak(const std::vector<float>& s) {
  float p = 0.0f;
  for (float x : s) p = std::max(p, std::fabs(x));
  return p;
}
void Scale(std::vector<float>& s, float peak) {
  const float p = Peak(s);
  // Silence has no peak to divide by and stays as it is.
  if (p <= 0.0f) return;
  const float k = peak / p;
  for (float& x : s) x *= k;
}
}  // namespace

SoundBuffer Render(const SoundDesc& desc) {
  SoundBuffer b;
  b.name = desc.name;
  b.channels = 1;
  float length = 0.0f;
  for (const Layer& l : desc.layers) length = std::max(length, l.Length());
  b.samples.assign(FramesOf(length) + kTailFrames, 0.0f);
  std::uint32_t seed = desc.seed;
  // Counting the seed up gives each layer noise of its own; the odd multiplier keeps different
  // seeds different. The gate of -1 selects the envelope's own hold.
  for (const Layer& l : desc.layers) RenderLayer(l, seed++ * 2654435761u + 1u, 1.0f, -1.0f, b.samples, 0, 1.0f);
  FinishTail(b.samples);
  Scale(b.samples, desc.peak);
  return b;
}

SoundBuffer Render(const MusicDesc& music) {
  SoundBuffer b;
  b.name = music.name;
  b.channels = 2;
  const double beatSeconds = 60.0 / std::max(1.0f, music.tempo);
  const std::size_t loop = static_cast<std::size_t>(std::lround(music.Seconds() * kSampleRate));
  b.samples.assign(2 * loop, 0.0f);
  if (loop == 0) return b;
  // A track repeats the same few notes many times: render each (instrument, note, gate) once.
  std::map<std::tuple<std::string, int, long>, std::vector<float>> cache;
  for (const Track& track : music.tracks) {
    const Instrument* inst = nullptr;
    for (const Instrument& i : music.instruments)
      if (i.name == track.instrument) inst = &i;
    if (!inst || track.notes.empty()) continue;
    double beat = 0.0;
    float beatsInPattern = 0.0f;
    for (const Note& n : track.notes) beatsInPattern += std::max(0.0f, n.beats);
    // A pattern without length would never advance beat, and the loop below would not end.
    if (beatsInPattern <= 0.0f) continue;
    const float angle = static_cast<float>((std::clamp(track.pan, -1.0f, 1.0f) + 1.0f) * 0.25 * kPi);
    // Equal-power panning, with the square root of 2 bringing the centre to 1 on both sides; hard
    // left gives 1.41 and 0.
    const float gl = track.gain * std::cos(angle) * 1.41421356f;
    const float gr = track.gain * std::sin(angle) * 1.41421356f;
    // The tolerance keeps beat sums that round to a hair below the loop's length from starting one
    // more note there.
    while (beat < music.beats - 1e-6) {
      for (const Note& n : track.notes) {
        if (beat >= music.beats - 1e-6) break;
        if (n.midi >= 0) {
          const float gate = static_cast<float>(n.beats * beatSeconds * track.gate);
          // Gain and pan are applied while mixing and stay out of the key, so tracks can share a
          // note. Gates are told apart to the millisecond.
          const auto key = std::make_tuple(inst->name, n.midi, std::lround(gate * 1000.0f));
          auto it = cache.find(key);
          if (it == cache.end()) {
            std::vector<float> note;
            const float pitch = std::pow(2.0f, static_cast<float>(n.midi - 69) / 12.0f);
            std::uint32_t seed = inst->sound.seed;
            for (const Layer& l : inst->sound.layers) RenderLayer(l, seed++ * 2654435761u + 1u, pitch, gate, note, 0, 1.0f);
            FinishTail(note);
            it = cache.emplace(key, std::move(note)).first;
          }
          // Computed from the beat count each time, so rounding to whole samples does not add up
          // over the loop.
          const std::size_t start = static_cast<std::size_t>(std::lround(beat * beatSeconds * kSampleRate));
          const std::vector<float>& s = it->second;
          for (std::size_t i = 0; i < s.size(); ++i) {
            // In a loop of 96000 frames, sample 1500 of a note starting at 95000 lands on frame
            // 500. An empty loop has already returned, so the modulo has a divisor.
            const std::size_t at = (start + i) % loop;
            b.samples[2 * at] += s[i] * gl;
            b.samples[2 * at + 1] += s[i] * gr;
          }
        }
        beat += std::max(0.0f, n.beats);
      }
    }
  }
  Scale(b.samples, music.peak);
  return b;
}

// "Bb3" is 11 for B, less 1, plus (3 + 1) * 12, which gives 58. Octaves change at C, so "Cb4" is
// 59, the same as B3.
int ParseNoteName(const std::string& name) {
  if (name.size() < 2) return -1;
  static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if (letter < 'A' || letter > 'G') return -1;
  int note = base[letter - 'A'];
  std::size_t i = 1;
  if (name[i] == '#') {
    ++note;
    ++i;
  } else if (name[i] == 'b') {
    --note;
    ++i;
  }
  if (i >= name.size()) return -1;
  bool negative = false;
  if (name[i] == '-') {
    negative = true;
    ++i;
  }
  // Exactly one digit must remain, which also refuses "C10" and anything trailing.
  if (i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
  const int octave = (name[i] - '0') * (negative ? -1 : 1);
  const int midi = (octave + 1) * 12 + note;
  return midi >= 0 && midi <= 127 ? midi : -1;
}

}  // namespace platform::audio
