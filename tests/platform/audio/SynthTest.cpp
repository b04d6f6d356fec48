// Sounds and music rendered from their descriptions in content: what comes out is what
// the file says (length, peak, silence at the end, pitch), and a wrong field is named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/audio/SoundContent.h"
#include "platform/audio/Synth.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"
#include "platform/content/ContentError.h"

namespace audio = platform::audio;

namespace {

std::string Fixtures() { return std::string(UNEARTH_SOURCE_DIR) + "/tests/platform/audio/fixtures"; }

struct Fixture {
  platform::ComponentRegistry registry;
  platform::Content content{Fixtures(), {}, registry};
};

float Peak(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  float p = 0.0f;
  for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::fabs(s[i]));
  return p;
}

// Upward zero crossings per second over a stretch: the pitch of a plain wave.
float Frequency(const std::vector<float>& s, std::size_t from, std::size_t to) {
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i)
    if (s[i - 1] < 0.0f && s[i] >= 0.0f) ++crossings;
  return static_cast<float>(crossings) * audio::kSampleRate / static_cast<float>(to - from);
}

}  // namespace

TEST(Synth, SoundFromContentHasTheDescribedLengthPeakAndPitch) {
  Fixture f;
  const audio::SoundBuffer b = audio::Render(audio::LoadSoundDesc(f.content, "beep.json", "beep"));
  EXPECT_EQ(b.name, "beep");
  EXPECT_EQ(b.channels, 1);
  // 0.1 s of envelope plus the 2 ms closing fade.
  EXPECT_EQ(b.Frames(), 4800u + 96u);
  EXPECT_NEAR(Peak(b.samples), 0.5f, 1e-6f);
  // The peak comes at the end of the attack; the held part is at half of it.
  EXPECT_NEAR(Peak(b.samples, 400, 520), 0.5f, 0.01f);
  EXPECT_NEAR(Peak(b.samples, 2500, 3800), 0.25f, 0.01f);
  EXPECT_NEAR(Frequency(b.samples, 2400, 3840), 1000.0f, 40.0f);
  EXPECT_LT(Peak(b.samples, b.Frames() - 96), 1e-3f);
  EXPECT_EQ(b.samples.back(), 0.0f);
}

TEST(Synth, LayersStartAfterTheirDelayAndSweep) {
  Fixture f;
  const audio::SoundDesc d = audio::LoadSoundDesc(f.content, "two-layers.json", "thud");
  ASSERT_EQ(d.layers.size(), 2u);
  EXPECT_EQ(d.layers[0].filter, audio::FilterKind::Lowpass);
  const audio::SoundBuffer b = audio::Render(d);
  // The square starts at 0.1 s and lasts 0.102 s.
  EXPECT_EQ(b.Frames(), 9696u + 96u);
  EXPECT_NEAR(Peak(b.samples), 0.9f, 1e-6f);
  // Between the noise's end (0.051 s) and the square's start there is silence.
  EXPECT_LT(Peak(b.samples, 2600, 4700), 1e-4f);
  // The square sweeps down from 200 Hz toward 100 Hz.
  const float early = Frequency(b.samples, 4900, 6300);
  const float late = Frequency(b.samples, 8000, 9400);
  EXPECT_GT(early, late * 1.2f);
  // The same description gives the same samples (noise is seeded).
  EXPECT_EQ(audio::Render(d).samples, b.samples);
}

TEST(Synth, MusicIsOneSeamlessStereoLoop) {
  Fixture f;
  const audio::MusicDesc m = audio::LoadMusicDesc(f.content, "loop.json", "loop");
  ASSERT_EQ(m.tracks.size(), 1u);
  ASSERT_EQ(m.tracks[0].notes.size(), 3u);
  EXPECT_EQ(m.tracks[0].notes[0].midi, 69);
  EXPECT_EQ(m.tracks[0].notes[1].midi, -1);
  const audio::SoundBuffer b = audio::Render(m);
  EXPECT_EQ(b.channels, 2);
  EXPECT_EQ(b.Frames(), 2u * audio::kSampleRate);  // four beats at 120 bpm
  EXPECT_NEAR(Peak(b.samples), 0.5f, 1e-6f);
  // Panned left: the left channel is the louder.
  float left = 0.0f, right = 0.0f;
  for (std::size_t i = 0; i < b.Frames(); ++i) {
    left += std::fabs(b.samples[2 * i]);
    right += std::fabs(b.samples[2 * i + 1]);
  }
  EXPECT_GT(left, 2.0f * right);
  // The E5 on the last beat rings on past the end and wraps: the loop's start is not silent
  // even though its A4 only starts there, and no step bigger than the wave's own joins the ends.
  const std::size_t last = b.Frames() - 1;
  EXPECT_LT(std::fabs(b.samples[0] - b.samples[2 * last]), 0.1f);
  // The A4 plays at 440 Hz (once the wrapped E5 has died away).
  std::vector<float> mono(b.Frames());
  for (std::size_t i = 0; i < b.Frames(); ++i) mono[i] = b.samples[2 * i];
  EXPECT_NEAR(Frequency(mono, 14400, 38400), 440.0f, 10.0f);
}

TEST(Synth, NoteNames) {
  const struct {
    const char* name;
    int midi;
  } cases[] = {{"C4", 60}, {"A4", 69}, {"F#5", 78}, {"Bb3", 58}, {"C-1", 0}, {"H4", -1}, {"C", -1}, {"C44", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(audio::ParseNoteName(c.name), c.midi) << c.name;
}

TEST(Synth, WrongFieldsAreNamed) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("unearth-synth-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const struct {
    const char* json;
    bool music;
    const char* path;
    const char* words;
  } cases[] = {
      {R"({"layers": []})", false, "/layers", "at least one layer"},
      {R"({"layers": [{"wave": "organ"}]})", false, "/layers/0/wave", "unknown enum value 'organ'"},
      {R"({"layers": [{"wave": "sine", "frequency": -3}]})", false, "/layers/0/frequency", "frequency in Hz"},
      {R"({"layers": [{"wave": "sine", "envelope": {"sustain": 2}}]})", false, "/layers/0/envelope/sustain", "level from 0 to 1"},
      {R"({"layers": [{"wave": "sine", "filter": {"type": "lowpass", "cutof": 200}}]})", false, "/layers/0/filter/cutof", "unknown"},
      {R"({"peak": 0, "layers": [{"wave": "sine"}]})", false, "/peak", "peak level"},
      {R"({"beats": 4, "instruments": {"a": {"layers": [{"wave": "sine"}]}}, "tracks": [{"instrument": "b", "notes": "C4"}]})",
       true, "/tracks/0/instrument", "no instrument named 'b'"},
      {R"({"beats": 4, "instruments": {"a": {"layers": [{"wave": "sine"}]}}, "tracks": [{"instrument": "a", "notes": "C4 X9"}]})",
       true, "/tracks/0/notes", "'X9'"},
      {R"({"beats": 4, "instruments": {"a": {"layers": [{"wave": "sine"}]}}, "tracks": [{"instrument": "a", "notes": "C4:0"}]})",
       true, "/tracks/0/notes", "beats must be above 0"},
      {R"({"instruments": {"a": {"layers": [{"wave": "sine"}]}}, "tracks": []})", true, "/beats", "missing"},
  };
  int i = 0;
  for (const auto& c : cases) {
    const std::string name = "case" + std::to_string(i++) + ".json";
    std::ofstream(dir / name) << c.json;
    platform::ComponentRegistry registry;
    platform::Content content(dir, {}, registry);
    try {
      if (c.music)
        audio::LoadMusicDesc(content, name, "m");
      else
        audio::LoadSoundDesc(content, name, "s");
      ADD_FAILURE() << c.json << " loaded";
    } catch (const platform::ContentError& e) {
      EXPECT_EQ(e.File(), name) << c.json;
      EXPECT_EQ(e.JsonPath(), c.path) << c.json << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}
