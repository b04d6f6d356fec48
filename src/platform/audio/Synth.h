// Sound effects and music made from a description instead of a recording: layers of
// oscillators or noise, each with an envelope, a pitch sweep, vibrato and a swept
// filter, summed and scaled to a peak. Music is notes on tracks, each played by such a
// sound as its instrument, rendered into one seamless loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/SoundBuffer.h"

namespace platform::audio {

enum class Wave { Sine, Square, Triangle, Saw, Noise };
enum class FilterKind { None, Lowpass, Highpass, Bandpass };

struct Envelope {
  float attack = 0.005f;  // seconds to full level
  float decay = 0.05f;    // seconds from full to the sustain level
  float sustain = 0.0f;   // level held (0..1)
  float hold = 0.0f;      // seconds at the sustain level
  float release = 0.05f;  // seconds from the sustain level to silence
  // With no sustain level the sound is over once it has decayed.
  float Length() const { return sustain > 0.0f ? attack + decay + hold + release : attack + decay; }
};

struct Layer {
  Wave wave = Wave::Sine;
  float frequency = 440.0f;     // Hz at the start (noise: how often it picks a new value)
  float frequencyEnd = 0.0f;    // Hz at the end of the envelope; 0: no sweep (exponential)
  float duty = 0.5f;            // square waves: share of the period that is high
  float gain = 1.0f;
  float delay = 0.0f;           // seconds before the layer starts
  float vibratoRate = 0.0f;     // Hz
  float vibratoDepth = 0.0f;    // share of the frequency (0.02: +-2 %)
  Envelope envelope;
  FilterKind filter = FilterKind::None;
  float cutoff = 1000.0f;       // Hz at the start
  float cutoffEnd = 0.0f;       // Hz at the end; 0: no sweep
  float resonance = 0.7f;       // Q
  float Length() const { return delay + envelope.Length(); }
};

struct SoundDesc {
  std::string name;
  std::vector<Layer> layers;
  float peak = 0.8f;            // the rendered sound's largest sample
  std::uint32_t seed = 1;       // noise
};

// Mono samples at kSampleRate. Length: the longest layer, rounded up to whole samples;
// each layer's envelope ends at zero, so the sound ends in silence. A description
// whose layers all come out silent gives zeros.
SoundBuffer Render(const SoundDesc& desc);
// One layer, unscaled, `gateSeconds` replacing the envelope's hold when >= 0 (a note
// held that long), with its frequencies times `pitch`. Adds into `out` from `at`.
void RenderLayer(const Layer& layer, std::uint32_t seed, float pitch, float gateSeconds, std::vector<float>& out,
                 std::size_t at, float gain);

struct Note {
  int midi = -1;      // -1: a rest
  float beats = 1.0f;
};
struct Track {
  std::string instrument;  // a name from MusicDesc::instruments
  std::vector<Note> notes; // repeated until the loop is full
  float gain = 1.0f;
  float pan = 0.0f;        // -1 .. 1
  float gate = 0.9f;       // share of each note's time it is held
};
struct Instrument {
  std::string name;
  SoundDesc sound;         // played at its layers' frequencies times note / A4
};
struct MusicDesc {
  std::string name;
  float tempo = 110.0f;    // beats per minute
  int beats = 16;          // length of the loop in beats
  float peak = 0.5f;
  std::vector<Instrument> instruments;
  std::vector<Track> tracks;
  double Seconds() const { return beats * 60.0 / tempo; }
};

// Stereo, exactly the loop's length; notes ringing past the end wrap to its start, so
// the loop joins without a click.
SoundBuffer Render(const MusicDesc& music);

// "C4", "F#5", "Bb3" -> MIDI note number (C4 = 60); -1 when it is not a note name.
int ParseNoteName(const std::string& name);

}  // namespace platform::audio
