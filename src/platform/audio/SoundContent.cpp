/*
 * Turns sound and music JSON into the SoundDesc and MusicDesc that Synth renders, holding each
 * number to a range on the way. LoadSoundDesc and LoadMusicDesc fetch a document, wrap it in a
 * root FieldReader and share ReadSoundDesc, since an instrument is a sound without its own peak.
 * Music reads its instruments before its tracks, because each track must name one of them. Unknown
 * fields are checked last, after the known ones have been read.
 */
#include "platform/audio/SoundContent.h"

#include <sstream>

#include "platform/content/Content.h"
#include "platform/content/FieldReader.h"

namespace platform::audio {

namespace {

// v starts as the fallback, so a default is held to the same range as a value from the file. The
// comparison is negated so that NaN, which fails both tests, is refused too.
float Number(const FieldReader& r, const std::string& key, float fallback, float lo, float hi, const char* what) {
  float v = fallback;
  r.Opt(key, v);
  if (!(v >= lo && v <= hi)) r.Fail(key, std::string("expected ") + what);
  return v;
}

// The struct's own values serve as fallbacks, so the defaults live only in Synth.h.
Envelope ReadEnvelope(const FieldReader& r) {
  Envelope e;
  e.attack = Number(r, "attack", e.attack, 0.0f, 30.0f, "seconds from 0 to 30");
  e.decay = Number(r, "decay", e.decay, 0.0f, 30.0f, "seconds from 0 to 30");
  e.sustain = Number(r, "sustain", e.sustain, 0.0f, 1.0f, "a level from 0 to 1");
  e.hold = Number(r, "hold", e.hold, 0.0f, 30.0f, "seconds from 0 to 30");
  e.release = Number(r, "release", e.release, 0.0f, 30.0f, "seconds from 0 to 30");
  return e;
}

Layer ReadLayer(const FieldReader& r) {
  Layer l;
  // The names must stay in the order of the Wave enumerators, because the index is cast straight
  // to the enum.
  l.wave = static_cast<Wave>(r.Enum("wave", {"sine", "square", "triangle", "saw", "noise"}));
  // Noise defaults to the sample rate: 48000 / 48000 is one full cycle per sample, so an
  // unpitched, unswept layer draws a new value for each sample.
  l.frequency = Number(r, "frequency", l.wave == Wave::Noise ? 48000.0f : 440.0f, 1.0f, 48000.0f, "a frequency in Hz from 1 to 48000");
  // Read only when present: 0 means no sweep, but it lies below the allowed range and would be
  // refused as a fallback.
  if (r.Has("frequencyEnd"))
    l.frequencyEnd = Number(r, "frequencyEnd", 0.0f, 1.0f, 48000.0f, "a frequency in Hz from 1 to 48000");
  l.duty = Number(r, "duty", l.duty, 0.01f, 0.99f, "a share of the period from 0.01 to 0.99");
  l.gain = Number(r, "gain", l.gain, 0.0f, 16.0f, "a gain from 0 to 16");
  l.delay = Number(r, "delay", l.delay, 0.0f, 30.0f, "seconds from 0 to 30");
  // An empty vibrato object still turns vibrato on, at 5 Hz and 1 % depth; without the object the
  // depth stays 0.
  if (r.Has("vibrato")) {
    const FieldReader v = r.Sub("vibrato");
    l.vibratoRate = Number(v, "rate", 5.0f, 0.0f, 100.0f, "a rate in Hz from 0 to 100");
    l.vibratoDepth = Number(v, "depth", 0.01f, 0.0f, 1.0f, "a share of the frequency from 0 to 1");
  }
  if (r.Has("envelope")) l.envelope = ReadEnvelope(r.Sub("envelope"));
  if (r.Has("filter")) {
    const FieldReader f = r.Sub("filter");
    // The 1 skips FilterKind::None, which has no name in content: "lowpass" is index 0 and becomes
    // Lowpass, enumerator 1.
    l.filter = static_cast<FilterKind>(1 + f.Enum("type", {"lowpass", "highpass", "bandpass"}));
    l.cutoff = Number(f, "cutoff", l.cutoff, 10.0f, 24000.0f, "a frequency in Hz from 10 to 24000");
    if (f.Has("cutoffEnd"))
      l.cutoffEnd = Number(f, "cutoffEnd", 0.0f, 10.0f, 24000.0f, "a frequency in Hz from 10 to 24000");
    l.resonance = Number(f, "resonance", l.resonance, 0.1f, 30.0f, "a Q from 0.1 to 30");
  }
  return l;
}

}  // namespace

SoundDesc ReadSoundDesc(const FieldReader& r, const std::string& name, bool instrument) {
  SoundDesc d;
  d.name = name;
  // Music is scaled as a finished mix, so an instrument's peak would have no effect and is not
  // read.
  if (!instrument) d.peak = Number(r, "peak", d.peak, 0.01f, 1.0f, "a peak level from 0.01 to 1");
  // Read as a signed int so that a negative seed can be refused; cast directly, -1 would turn into
  // 4294967295.
  int seed = 1;
  r.Opt("seed", seed);
  if (seed < 0) r.Fail("seed", "expected a seed of 0 or more");
  d.seed = static_cast<std::uint32_t>(seed);
  for (const FieldReader& l : r.SubArray("layers")) d.layers.push_back(ReadLayer(l));
  if (d.layers.empty()) r.Fail("layers", "expected at least one layer");
  return d;
}

SoundDesc LoadSoundDesc(Content& content, const std::string& relFile, const std::string& name) {
  const nlohmann::json& doc = content.Json(relFile);
  if (!doc.is_object()) throw ContentError(relFile, "", "expected a sound (a JSON object)");
  FieldReader r(content, doc, relFile, "", nullptr, nullptr, nullptr);
  SoundDesc d = ReadSoundDesc(r, name, false);
  r.CheckUnknownFields();
  return d;
}

namespace {

// Splits at white space into pitch[:beats] tokens. "C5:0.5 | - G4:2" gives note 72 for half a
// beat, a rest of one beat and note 67 for two beats.
std::vector<Note> ParseNotes(const FieldReader& r, const std::string& key) {
  const std::string text = r.String(key);
  std::vector<Note> notes;
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    if (token == "|") continue;  // bar lines, for the reader
    Note n;
    std::string pitch = token;
    const std::size_t colon = token.find(':');
    if (colon != std::string::npos) {
      pitch = token.substr(0, colon);
      const std::string beats = token.substr(colon + 1);
      try {
        std::size_t used = 0;
        n.beats = std::stof(beats, &used);
        // stof stops at the first character it cannot use, so "0.5x" is caught by comparing
        // lengths. This throw and stof's own, for no number or one too large, end in the same
        // message.
        if (used != beats.size()) throw std::invalid_argument(beats);
      } catch (const std::exception&) {
        r.Fail(key, "'" + token + "': expected beats after ':' (\"C5:0.5\")");
      }
      if (!(n.beats > 0.0f && n.beats <= 64.0f)) r.Fail(key, "'" + token + "': beats must be above 0 and at most 64");
    }
    // Rests are handled before ParseNoteName, whose -1 for a bad name is the same value that marks
    // a rest.
    if (pitch == "-") {
      n.midi = -1;
    } else {
      n.midi = ParseNoteName(pitch);
      if (n.midi < 0) r.Fail(key, "'" + token + "': expected a note like C4, F#5 or Bb3, or - for a rest");
    }
    notes.push_back(n);
  }
  if (notes.empty()) r.Fail(key, "expected at least one note");
  return notes;
}

}  // namespace

MusicDesc LoadMusicDesc(Content& content, const std::string& relFile, const std::string& name) {
  const nlohmann::json& doc = content.Json(relFile);
  if (!doc.is_object()) throw ContentError(relFile, "", "expected a piece of music (a JSON object)");
  FieldReader r(content, doc, relFile, "", nullptr, nullptr, nullptr);
  MusicDesc m;
  m.name = name;
  m.tempo = Number(r, "tempo", m.tempo, 20.0f, 400.0f, "beats per minute from 20 to 400");
  m.beats = r.Int("beats");
  if (m.beats < 1 || m.beats > 1024) r.Fail("beats", "expected a loop length from 1 to 1024 beats");
  m.peak = Number(r, "peak", m.peak, 0.01f, 1.0f, "a peak level from 0.01 to 1");
  const FieldReader instruments = r.Sub("instruments");
  // Instrument names are free, so the keys come from the raw JSON while the values go through the
  // reader. Keys starting with '_' are skipped, as GetMaterial does.
  for (auto it = doc.at("instruments").begin(); it != doc.at("instruments").end(); ++it) {
    if (!it.key().empty() && it.key()[0] == '_') continue;
    m.instruments.push_back({it.key(), ReadSoundDesc(instruments.Sub(it.key()), it.key(), true)});
  }
  if (m.instruments.empty()) r.Fail("instruments", "expected at least one instrument");
  const std::vector<FieldReader> tracks = r.SubArray("tracks");
  if (tracks.empty()) r.Fail("tracks", "expected at least one track");
  for (const FieldReader& t : tracks) {
    Track track;
    track.instrument = t.String("instrument");
    bool known = false;
    // Render passes over a track whose instrument it cannot find, so a misspelt name would only be
    // heard as a missing part.
    for (const Instrument& i : m.instruments) known = known || i.name == track.instrument;
    if (!known) t.Fail("instrument", "no instrument named '" + track.instrument + "' in /instruments");
    track.notes = ParseNotes(t, "notes");
    track.gain = Number(t, "gain", track.gain, 0.0f, 4.0f, "a gain from 0 to 4");
    track.pan = Number(t, "pan", track.pan, -1.0f, 1.0f, "a pan from -1 (left) to 1 (right)");
    // A gate above 1 lets notes overlap: at 120 beats per minute, a one-beat note with gate 1.5 is
    // held 0.75 s while the next starts after 0.5 s.
    track.gate = Number(t, "gate", track.gate, 0.05f, 4.0f, "a share of each note from 0.05 to 4");
    m.tracks.push_back(std::move(track));
  }
  r.CheckUnknownFields();
  return m;
}

}  // namespace platform::audio
