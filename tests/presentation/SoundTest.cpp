// The game's sound: the bank in content (checked like the rest), the sound and music
// settings (stored, followed at once), and the cues' spread of gain.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "core/CoreTestGame.h"
#include "platform/ui/UiImage.h"
#include "presentation/SettingManager.h"
#include "presentation/SoundManager.h"
#include "stages/StageViewType.h"

using coretest::TestGame;
using unearth::SettingManager;
using unearth::SoundManager;

namespace {

// Checks sound at three levels: the bank as loaded content, the stored sound and music switches,
// and the cues played while the game runs. Played sounds are not listened to but read back from
// the game's trace, where each leaves a "sound" event with its name and gain. Bank errors are
// provoked by loading a game from an edited content directory, and the switches are checked in
// their flags, button sprites and stored values together.
SettingManager& Settings() { return *SettingManager::Instance(); }

// Keeps the order of the trace, so a test can tell by index which sound came first.
std::vector<nlohmann::json> Sounds(const TestGame& g) {
  std::vector<nlohmann::json> out;
  for (const auto& j : g.Trace())
    if (j["event"] == "sound") out.push_back(j);
  return out;
}

}  // namespace

TEST(SoundBank, EveryCueHasARenderedSoundAndEveryLookItsMusic) {
  TestGame g;
  const SoundManager& m = *SoundManager::Instance();
  for (const std::string& cue : SoundManager::CueNames()) {
    // Asserted, not expected, because the at() below would throw on a missing name.
    ASSERT_TRUE(m.Cues().count(cue)) << cue;
    const auto& c = m.Cues().at(cue);
    ASSERT_TRUE(m.Sounds().count(c.sound)) << cue;
    const platform::audio::SoundBuffer b = platform::audio::Render(m.Sounds().at(c.sound));
    EXPECT_GT(b.Frames(), 0u) << c.sound;
    // A last sample of exactly zero means the sound does not break off with a click.
    EXPECT_EQ(b.samples.back(), 0.0f) << c.sound << " ends in silence";
  }
  std::vector<std::string> looks = unearth::StageViewTypeNames();
  // The boss music is keyed beside the stage looks but is not one of their names.
  looks.push_back("boss");
  for (const std::string& look : looks) {
    ASSERT_TRUE(m.Music().count(look)) << look;
    const platform::audio::SoundBuffer b = platform::audio::Render(m.Music().at(look));
    EXPECT_EQ(b.channels, 2) << look;
    EXPECT_GT(b.Seconds(), 4.0) << look;
  }
  // Digging each look of soil sounds like that soil.
  const auto& dig = m.Cues().at("dig");
  // Starts with the cue's default sound, which stands for the "normal" look. The final count
  // matches only if each other look adds a sound not yet in the set, so two looks sharing one
  // would fail.
  std::set<std::string> sounds = {dig.sound};
  for (const std::string& look : unearth::StageViewTypeNames())
    if (look != "normal") sounds.insert(dig.looks.at(look));
  EXPECT_EQ(sounds.size(), unearth::StageViewTypeNames().size());
}

TEST(SoundBank, ABrokenBankStopsTheLoadNamingFileAndField) {
  // One way to spoil the bank, with the file, the JSON path and a part of the message that the
  // load error must carry.
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> edit;  // of the real bank
    const char* file;
    const char* path;
    const char* words;
  };
  const Case cases[] = {
      {"missing_cue", [](nlohmann::json& b) { b["events"].erase("dig"); }, "sound/test-bank.json", "/events/dig",
       "missing"},
      {"missing_sound", [](nlohmann::json& b) { b["events"]["clear"]["sound"] = "trumpet"; }, "sound/test-bank.json",
       "/events/clear/sound", "no sound named 'trumpet'"},
      {"unknown_cue", [](nlohmann::json& b) { b["events"]["digg"] = b["events"]["dig"]; }, "sound/test-bank.json",
       "/events/digg", "no cue named 'digg'"},
      {"look_sound", [](nlohmann::json& b) { b["events"]["dig"]["looks"]["winter"] = "slush"; }, "sound/test-bank.json",
       "/events/dig/looks/winter", "no sound named 'slush'"},
      {"unknown_look", [](nlohmann::json& b) { b["music"]["jungle"] = "sound/music-normal.json"; },
       "sound/test-bank.json", "/music/jungle", "no stage look named 'jungle'"},
      {"bad_number", [](nlohmann::json& b) { b["events"]["dig"]["gainJitter"] = 3; }, "sound/test-bank.json",
       "/events/dig/gainJitter", "expected a number"},
      {"bad_sound_file", [](nlohmann::json& b) { b["sounds"]["click"] = "sound/test-broken.json"; },
       "sound/test-broken.json", "/layers/0/wave", "unknown enum value 'kazoo'"},
      {"no_sound_file", [](nlohmann::json& b) { b["sounds"]["click"] = "sound/none.json"; }, "sound/test-bank.json",
       "/sounds/click", "none.json"},
  };
  std::ifstream in(coretest::RealContent() / "sound" / "bank.json");
  // The last two arguments make the parser throw on bad JSON and skip comments in the file.
  const nlohmann::json real = nlohmann::json::parse(in, nullptr, true, true);
  for (const Case& c : cases) {
    // Each case gets a directory of its own, with the scene's SoundManager pointed at the test
    // bank instead of the real one.
    const auto dir = coretest::EditedContent(std::string("bank-") + c.name, [](nlohmann::json& scene) {
      coretest::ComponentJson(scene, "SoundManager", "SoundManager")["bank"] = "sound/test-bank.json";
    });
    // A fresh copy for each case, so that one case's damage does not carry into the next.
    nlohmann::json bank = real;
    c.edit(bank);
    // New files only: the others are links to the real content.
    std::ofstream(dir / "sound" / "test-bank.json") << bank.dump(2);
    // Written for each case, though only bad_sound_file refers to it.
    std::ofstream(dir / "sound" / "test-broken.json") << R"({"layers": [{"wave": "kazoo"}]})";
    try {
      TestGame g({}, dir);
      // Reached only when the constructor did not throw, which means the broken bank was accepted.
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const platform::ContentError& e) {
      // The file blamed is the one holding the fault: a bad wave is reported in the sound's own
      // file, while a sound file that does not exist is reported in the bank that names it.
      EXPECT_EQ(e.File(), c.file) << c.name << ": " << e.what();
      EXPECT_EQ(e.JsonPath(), c.path) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

// The stored settings a game starts with, whether the switch under test then reads as on, and the
// number stored after one toggle.
struct ToggleCase {
  const char* name;
  const char* key;
  std::map<std::string, int> saved;
  bool on;
  int afterToggle;
};

class SoundToggles : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(SoundToggles, ReadTheStoreAndToggleIt) {
  const ToggleCase c = GetParam();
  TestGame g(c.saved);
  SettingManager& s = Settings();
  // Compared as std::string, so that the characters count and not the pointers.
  const bool sound = std::string(c.key) == SettingManager::kSoundEnable;
  // Both lambdas read the live manager on each call, so the same check serves before and after the
  // toggle.
  const auto flag = [&] { return sound ? s.soundEnable : s.musicEnable; };
  const auto shows = [&] {
    const auto* image = (sound ? s.soundButton : s.musicButton)->GetComponent<platform::UiImage>();
    return image->GetSprite() == (sound ? s.soundOk : s.musicOk);
  };
  EXPECT_EQ(flag(), c.on);
  EXPECT_EQ(shows(), c.on);
  if (sound)
    s.SoundReverse();
  else
    s.MusicReverse();
  // The fallback of -1 tells a setting that was never stored from a stored 0.
  EXPECT_EQ(g.Prefs().Get(c.key, -1), c.afterToggle);
  EXPECT_EQ(flag(), c.afterToggle == 1);
  EXPECT_EQ(shows(), c.afterToggle == 1);
  // The other setting is left alone.
  EXPECT_EQ(g.Prefs().Get(sound ? SettingManager::kMusicEnable : SettingManager::kSoundEnable, -1),
            c.saved.count(sound ? "MusicEnable" : "SoundEnable") ? c.saved.at(sound ? "MusicEnable" : "SoundEnable") : -1);
}

// Nothing stored counts as on, so the first toggle stores 0. Of stored numbers only 1 means on: a
// 2 reads as off and toggles to 1, not back to 0.
INSTANTIATE_TEST_SUITE_P(Table, SoundToggles,
                         ::testing::Values(ToggleCase{"sound_empty", "SoundEnable", {}, true, 0},
                                           ToggleCase{"sound_off", "SoundEnable", {{"SoundEnable", 0}}, false, 1},
                                           ToggleCase{"sound_two_is_off", "SoundEnable", {{"SoundEnable", 2}}, false, 1},
                                           ToggleCase{"music_empty", "MusicEnable", {}, true, 0},
                                           ToggleCase{"music_off", "MusicEnable", {{"MusicEnable", 0}}, false, 1},
                                           ToggleCase{"music_off_sound_off", "MusicEnable",
                                                      {{"MusicEnable", 0}, {"SoundEnable", 0}}, false, 1}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SoundToggles, SwitchingOffSilencesTheNextCueAndTheMusicAtOnce) {
  TestGame g;
  unearth::SoundCue::StageLook("winter");
  unearth::SoundCue::Play("dig", 4.0f);
  auto sounds = Sounds(g);
  // The look starts its music before the dig, and winter swaps the dig's usual sound for its own.
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0]["name"], "music-winter");
  EXPECT_EQ(sounds[1]["name"], "crunch-snow");

  Settings().SoundReverse();  // off: not even the toggle's own sound
  unearth::SoundCue::Play("dig", 4.0f);
  EXPECT_EQ(Sounds(g).size(), 2u);
  Settings().MusicReverse();
  // The look changes while music is off: nothing is played, but the look has to be remembered for
  // the switch back on.
  unearth::SoundCue::StageLook("city");
  EXPECT_EQ(Sounds(g).size(), 2u);

  Settings().MusicReverse();  // back on: the look's music starts at once
  sounds = Sounds(g);
  // Sound is still off here, so the one new entry is the music, without a toggle sound.
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_EQ(sounds[2]["name"], "music-city");
  // The setting has to change before the toggle's sound is played, or this switch back on would be
  // silent.
  Settings().SoundReverse();  // back on: the toggle answers
  sounds = Sounds(g);
  ASSERT_EQ(sounds.size(), 4u);
  EXPECT_EQ(sounds[3]["name"], "toggle");
}

TEST(SoundCues, RepeatsSpreadInGainAndMoreCubesSoundLouder) {
  TestGame g;
  unearth::SoundCue::StageLook("normal");
  for (int i = 0; i < 20; ++i) unearth::SoundCue::Play("dig", 1.0f);
  for (int i = 0; i < 20; ++i) unearth::SoundCue::Play("dig", 12.0f);
  std::vector<double> few, many;
  // The name filter drops the look's music. The trace is in playing order, so the first 20
  // crunches are the quiet digs and the rest the loud ones.
  for (const auto& j : Sounds(g))
    if (j["name"] == "crunch") (few.size() < 20 ? few : many).push_back(j["gain"].get<double>());
  ASSERT_EQ(few.size(), 20u);
  ASSERT_EQ(many.size(), 20u);
  const auto& cue = SoundManager::Instance()->Cues().at("dig");
  EXPECT_GT(std::set<double>(few.begin(), few.end()).size(), 10u) << "a long dig must not drone";
  double sumFew = 0, sumMany = 0;
  for (double v : few) {
    EXPECT_LE(v, cue.gain + 1e-3);
    // Jitter only lowers the gain: with a gain of 0.5 and a jitter of 0.2, single-cube digs would
    // fall between 0.4 and 0.5.
    EXPECT_GE(v, cue.gain * (1.0 - cue.gainJitter) - 1e-3);
    sumFew += v;
  }
  for (double v : many) {
    EXPECT_LE(v, cue.maxGain + 1e-3);
    sumMany += v;
  }
  // Both lists hold 20 gains, so comparing sums compares averages: twelve cubes must sound over a
  // fifth louder than one.
  EXPECT_GT(sumMany, sumFew * 1.2);
}

TEST(SoundCues, DrawNothingFromTheScenesGenerator) {
  std::uint64_t untouched = 0;
  {
    // Takes the first number a fresh game's generator gives with no cue played, as the reference
    // for the second game.
    TestGame a;
    untouched = a.Scene().Rng().Next();
  }
  TestGame b;
  for (int i = 0; i < 50; ++i) unearth::SoundCue::Play("firework");
  // Shows that the cues really played, without which the equal draw below would prove nothing.
  EXPECT_EQ(Sounds(b).size(), 50u);
  // Had a cue's jitter drawn from this generator, the sequence would have moved on and the game's
  // random events would depend on the sounds played.
  EXPECT_EQ(b.Scene().Rng().Next(), untouched);
}
