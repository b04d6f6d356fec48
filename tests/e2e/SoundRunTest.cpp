// Sound through the game binary: the dig replay's cues land in the frames of their
// actions, --audio-out writes the mix of scene time (the same file for the same run),
// and the settings switched off give silence and no sound events, and no other change.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "platform/PrefsStore.h"
#include "platform/audio/WavFile.h"

namespace {

namespace fs = std::filesystem;
using e2e::FreshDir;
using e2e::ReadTrace;
using e2e::RunGame;

const std::string kPointer = std::string(UNEARTH_SOURCE_DIR) + "/tests/e2e/dig-stage-0-0.pointer";
constexpr int kFrames = 720;  // past the clear show's fireworks

struct SoundRun {
  std::vector<nlohmann::json> trace;
  platform::audio::WavData wav;
  std::string wavBytes;
};

SoundRun Play(const std::string& name, const std::map<std::string, int>& saved = {}) {
  const fs::path dir = FreshDir(name);
  const fs::path prefs = dir / "save.sqlite3";
  {
    platform::PrefsStore store = platform::PrefsStore::OpenFile(prefs.string());
    for (const auto& [k, v] : saved) store.Set(k, v);
  }
  std::string out;
  const int code = RunGame("--headless --no-render --prefs " + prefs.string() + " --replay " + kPointer +
                               " --frames " + std::to_string(kFrames) + " --trace " + (dir / "t.jsonl").string() +
                               " --audio-out " + (dir / "a.wav").string(),
                           out);
  EXPECT_EQ(code, 0) << out;
  SoundRun r;
  r.trace = ReadTrace(dir / "t.jsonl");
  r.wav = platform::audio::ReadWav((dir / "a.wav").string());
  r.wavBytes = e2e::ReadFile(dir / "a.wav");
  return r;
}

std::vector<nlohmann::json> Without(const std::vector<nlohmann::json>& trace, const std::string& event) {
  std::vector<nlohmann::json> out;
  for (const auto& j : trace)
    if (j["event"] != event) out.push_back(j);
  return out;
}

bool IsMusic(const nlohmann::json& j) { return j["name"].get<std::string>().rfind("music-", 0) == 0; }

float Rms(const platform::audio::WavData& w, double from, double to) {
  const std::size_t a = static_cast<std::size_t>(from * w.sampleRate), b = static_cast<std::size_t>(to * w.sampleRate);
  double sum = 0.0;
  for (std::size_t i = a; i < b && i < w.Frames(); ++i) sum += w.samples[2 * i] * w.samples[2 * i];
  return static_cast<float>(std::sqrt(sum / static_cast<double>(std::max<std::size_t>(1, b - a))));
}

}  // namespace

TEST(E2eSound, DigReplayCuesEachActionInItsFrameAndWritesTheMix) {
  const SoundRun r = Play("sound-dig");
  // Per frame: what happened and what sounded.
  std::map<long long, std::multiset<std::string>> happened, sounded;
  long long spawnAt = -1, ingameAt = -1, clearAt = -1, firstDig = -1, firstCrystal = -1;
  for (const auto& j : r.trace) {
    const long long f = j["frame"];
    const std::string e = j["event"];
    if (e == "sound") {
      sounded[f].insert(j["name"].get<std::string>());
      EXPECT_GT(j["gain"].get<double>(), 0.0) << j.dump();
      EXPECT_LE(j["gain"].get<double>(), 1.0) << j.dump();
      continue;
    }
    if (e == "spawn" && spawnAt < 0) spawnAt = f;
    if (e == "state" && j["to"] == "ingame" && ingameAt < 0) ingameAt = f;
    if (e == "dig" && j["cubes"] > 0) {
      happened[f].insert("crunch");
      if (firstDig < 0) firstDig = f;
    }
    if (e == "crystal") {
      happened[f].insert("chime");
      if (firstCrystal < 0) firstCrystal = f;
    }
    if (e == "support" && j["dropped"] > 0) happened[f].insert("rumble");
    if (e == "clear") {
      happened[f].insert("fanfare");
      clearAt = f;
    }
  }
  ASSERT_GT(spawnAt, 0);
  ASSERT_GT(ingameAt, spawnAt);
  ASSERT_GT(firstDig, ingameAt);
  ASSERT_GT(firstCrystal, 0);
  ASSERT_GT(clearAt, firstDig);
  EXPECT_TRUE(sounded[spawnAt].count("music-normal")) << "the look's music starts with its stage";
  EXPECT_TRUE(sounded[ingameAt].count("click")) << "the start tap is a button";

  // Every dig that removed cubes, crystal, drop and the clear sounds in its own frame,
  // and those sounds come from nowhere else.
  int ding = 0, star = 0, firework = 0, compliment = 0;
  std::multiset<std::string> expected, heard;
  for (const auto& [f, names] : happened) expected.insert(names.begin(), names.end());
  for (const auto& [f, names] : sounded) {
    for (const std::string& n : names) {
      if (n == "crunch" || n == "chime" || n == "rumble" || n == "fanfare") {
        heard.insert(n);
        EXPECT_EQ(names.count(n), happened[f].count(n)) << n << " at frame " << f;
      }
      ding += n == "ding";
      star += n == "star";
      firework += n == "firework";
      compliment += n == "compliment";
    }
  }
  EXPECT_EQ(heard, expected);
  EXPECT_GT(expected.count("rumble"), 0u) << "the replay drops soil";
  EXPECT_GT(ding, 0) << "crystals reach the counter";
  EXPECT_EQ(star, 3) << "the slider's three stars";
  EXPECT_GT(firework, 0);
  EXPECT_GT(compliment, 0);
  // A crystal reaches the counter a second after it is found.
  for (const auto& [f, names] : sounded)
    if (names.count("ding")) {
      EXPECT_GE(f, firstCrystal + 55) << "ding at frame " << f;
    }

  // The WAV: 48 kHz stereo, as long as the run's scene time, silent before any sound,
  // loud where the digging is.
  ASSERT_EQ(r.wav.channels, 2);
  ASSERT_EQ(r.wav.sampleRate, 48000);
  const double seconds = kFrames / 60.0;
  EXPECT_NEAR(static_cast<double>(r.wav.Frames()), seconds * 48000.0, 2.0);
  // What frame f starts is mixed from the start of its time step, (f - 1) / 60 s.
  const double spawnT = (spawnAt - 1) / 60.0, digT = (firstDig - 1) / 60.0;
  EXPECT_EQ(Rms(r.wav, 0.0, spawnT), 0.0f);
  EXPECT_GT(Rms(r.wav, digT, digT + 0.05), 0.02f);
  EXPECT_GT(Rms(r.wav, digT, digT + 0.05), 2.0f * Rms(r.wav, digT - 0.1, digT - 0.05));
}

TEST(E2eSound, TheSameRunWritesTheSameFile) {
  const SoundRun a = Play("sound-same-a");
  const SoundRun b = Play("sound-same-b");
  ASSERT_GT(a.wavBytes.size(), 1000u);
  EXPECT_TRUE(a.wavBytes == b.wavBytes);
}

TEST(E2eSound, SwitchedOffSettingsGiveSilenceAndNoSoundEventsOfTheirKind) {
  const SoundRun on = Play("sound-on");
  const struct {
    const char* name;
    std::map<std::string, int> saved;
    bool effects, music;
  } cases[] = {
      {"sound-off", {{"SoundEnable", 0}}, false, true},
      {"music-off", {{"MusicEnable", 0}}, true, false},
      {"all-off", {{"SoundEnable", 0}, {"MusicEnable", 0}}, false, false},
  };
  for (const auto& c : cases) {
    const SoundRun r = Play(c.name, c.saved);
    int effects = 0, music = 0;
    for (const auto& j : r.trace)
      if (j["event"] == "sound") (IsMusic(j) ? music : effects) += 1;
    EXPECT_EQ(effects > 0, c.effects) << c.name;
    EXPECT_EQ(music > 0, c.music) << c.name;
    float peak = 0.0f;
    for (float x : r.wav.samples) peak = std::max(peak, std::fabs(x));
    if (!c.effects && !c.music) {
      EXPECT_EQ(peak, 0.0f) << c.name;
    } else {
      EXPECT_GT(peak, 0.05f) << c.name;
    }
    EXPECT_EQ(r.wav.Frames(), on.wav.Frames()) << c.name;
    // Sound never changes play: apart from sound events the runs are the same.
    EXPECT_EQ(Without(r.trace, "sound"), Without(on.trace, "sound")) << c.name;
  }
}
