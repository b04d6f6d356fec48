#include "presentation/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/EventTrace.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundContent.h"
#include "platform/content/Content.h"
#include "platform/content/FieldReader.h"
#include "presentation/SettingManager.h"
#include "stages/StageViewType.h"

namespace unearth {

namespace audio = platform::audio;

namespace {
// Every stage look, and the boss stage, which has none of its own.
const std::vector<std::string>& LookNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = StageViewTypeNames();
    n.push_back("boss");
    return n;
  }();
  return names;
}
// Three decimals, as a double, so the trace shows 0.35 and not 0.3499999940395355.
double Rounded(float v) { return std::round(static_cast<double>(v) * 1000.0) / 1000.0; }

// What `out` holds of the description under `key`, rendered and handed over on first use.
// The output keeps its own copy for as long as it runs, which may outlive this scene.
template <class Desc>
const audio::SoundBuffer* Rendered(audio::AudioSystem* out, const std::map<std::string, Desc>& descs,
                                   std::map<std::string, const audio::SoundBuffer*>& done, const std::string& key) {
  if (!out || !out->Outputs()) return nullptr;
  auto it = done.find(key);
  if (it == done.end()) {
    const auto d = descs.find(key);
    if (d == descs.end()) return nullptr;
    it = done.emplace(key, out->Add(audio::Render(d->second))).first;
  }
  return it->second;
}
}  // namespace

const std::vector<std::string>& SoundManager::CueNames() {
  static const std::vector<std::string> names = {
      "dig",           // a dig tick that removed cubes (amount: cubes)
      "soilFall",      // a support check that dropped cubes (amount: cubes)
      "crystalFound",  // a dug cube yielded a crystal
      "crystalArrive", // a crystal reached the counter
      "sliderStar",    // the slider passed one of its stars
      "clear",         // the stage is cleared
      "firework",      // one firework burst
      "compliment",    // a compliment popped up
      "button",        // any button pressed
      "toggle",        // a settings toggle switched
      "piecePick",     // a boss piece picked up
      "pieceAccept",   // a boss piece placed in its slot
      "pieceReturn",   // a boss piece sent back
      "shopBought",    // a tool bought in the shop
      "shopRefused",   // a tool the crystals do not pay for
  };
  return names;
}

void SoundManager::Load(FieldReader& r) {
  bankFile_ = r.String("bank");
  platform::Content& content = r.GetContent();
  const std::string file = content.ResolveName(bankFile_, r.File(), r.PathOf("bank"));
  const nlohmann::json& doc = content.Json(file);
  if (!doc.is_object()) throw platform::ContentError(file, "", "expected a sound bank (a JSON object)");
  FieldReader bank(content, doc, file, "", nullptr, nullptr, nullptr);

  // Sounds by name, each from its own file.
  const FieldReader soundFiles = bank.Sub("sounds");
  for (auto it = doc.at("sounds").begin(); it != doc.at("sounds").end(); ++it) {
    if (!it.key().empty() && it.key()[0] == '_') continue;
    const std::string soundFile =
        content.ResolveName(soundFiles.String(it.key()), file, soundFiles.PathOf(it.key()));
    sounds_.emplace(it.key(), audio::LoadSoundDesc(content, soundFile, it.key()));
  }
  if (bank.Has("music")) {
    const FieldReader musicFiles = bank.Sub("music");
    for (auto it = doc.at("music").begin(); it != doc.at("music").end(); ++it) {
      if (!it.key().empty() && it.key()[0] == '_') continue;
      if (std::find(LookNames().begin(), LookNames().end(), it.key()) == LookNames().end())
        musicFiles.Fail(it.key(), "no stage look named '" + it.key() + "'");
      const std::string musicFile =
          content.ResolveName(musicFiles.String(it.key()), file, musicFiles.PathOf(it.key()));
      const std::string name = std::filesystem::path(musicFile).stem().string();
      music_.emplace(it.key(), audio::LoadMusicDesc(content, musicFile, name));
    }
  }
  bank.Opt("musicGain", musicGain_);
  if (!(musicGain_ >= 0.0f && musicGain_ <= 1.0f)) bank.Fail("musicGain", "expected a gain from 0 to 1");
  bank.Opt("musicFade", musicFade_);
  if (!(musicFade_ >= 0.0f && musicFade_ <= 10.0f)) bank.Fail("musicFade", "expected seconds from 0 to 10");

  const FieldReader events = bank.Sub("events");
  const auto soundNamed = [&](const FieldReader& at, const std::string& key) {
    const std::string name = at.String(key);
    if (!sounds_.count(name)) at.Fail(key, "no sound named '" + name + "' in /sounds");
    return name;
  };
  for (const std::string& name : CueNames()) {
    if (!events.Has(name)) events.Fail(name, "missing (every cue of the game needs a sound)");
    const FieldReader e = events.Sub(name);
    Cue c;
    c.sound = soundNamed(e, "sound");
    if (e.Has("looks")) {
      const FieldReader looks = e.Sub("looks");
      for (auto it = e.Node().at("looks").begin(); it != e.Node().at("looks").end(); ++it) {
        if (!it.key().empty() && it.key()[0] == '_') continue;
        if (std::find(LookNames().begin(), LookNames().end(), it.key()) == LookNames().end())
          looks.Fail(it.key(), "no stage look named '" + it.key() + "'");
        c.looks[it.key()] = soundNamed(looks, it.key());
      }
    }
    const auto number = [&](const char* key, float& v, float lo, float hi) {
      e.Opt(key, v);
      if (!(v >= lo && v <= hi))
        e.Fail(key, "expected a number from " + std::to_string(lo).substr(0, 4) + " to " + std::to_string(hi).substr(0, 4));
    };
    number("gain", c.gain, 0.0f, 4.0f);
    number("gainPerUnit", c.gainPerUnit, 0.0f, 4.0f);
    c.maxGain = std::max(c.gain, 1.0f);
    number("maxGain", c.maxGain, 0.0f, 4.0f);
    number("gainJitter", c.gainJitter, 0.0f, 1.0f);
    number("pitchJitter", c.pitchJitter, 0.0f, 12.0f);
    number("panJitter", c.panJitter, 0.0f, 1.0f);
    cues_.emplace(name, c);
  }
  for (auto it = doc.at("events").begin(); it != doc.at("events").end(); ++it)
    if (!it.key().empty() && it.key()[0] != '_' && !cues_.count(it.key()))
      events.Fail(it.key(), "the game gives no cue named '" + it.key() + "'");
  bank.CheckUnknownFields();
}

void SoundManager::OnCreate() {
  // Its own stream: drawing here never moves the scene's generator.
  rng_.Seed(GetScene().SeedValue() ^ 0x50f7c0de5eedULL);
  musicWasOn_ = MusicOn();
  SoundCue::SetPlayer(this);
  // Where it is heard, all of it now: play never waits for a sound to be made.
  for (const auto& [name, desc] : sounds_) SoundOutput(name);
  for (const auto& [look, desc] : music_) MusicOutput(look);
}

void SoundManager::OnDestroyed() {
  if (SoundCue::CurrentPlayer() == this) SoundCue::SetPlayer(nullptr);
  if (audio::AudioSystem* out = GetScene().App().Audio()) {
    if (!playingMusic_.empty()) out->GetMixer().StopMusic(0.05f);
    out->GetMixer().StopEffects();
  }
  Singleton<SoundManager>::OnDestroyed();
}

SoundManager* SoundManager::Find() { return dynamic_cast<SoundManager*>(SoundCue::CurrentPlayer()); }

const audio::SoundBuffer* SoundManager::SoundOutput(const std::string& name) {
  return Rendered(GetScene().App().Audio(), sounds_, soundOutputs_, name);
}

const audio::SoundBuffer* SoundManager::MusicOutput(const std::string& look) {
  return Rendered(GetScene().App().Audio(), music_, musicOutputs_, look);
}

bool SoundManager::EffectsOn() const {
  const SettingManager* s = GetScene().FindFirstActive<SettingManager>();
  return !s || s->soundEnable;
}

bool SoundManager::MusicOn() const {
  const SettingManager* s = GetScene().FindFirstActive<SettingManager>();
  return !s || s->musicEnable;
}

void SoundManager::PlayCue(const std::string& name, float amount) {
  if (!EffectsOn()) return;
  const auto cue = cues_.find(name);
  if (cue == cues_.end()) return;
  const Cue& c = cue->second;
  const auto look = c.looks.find(look_);
  const std::string& soundName = look != c.looks.end() ? look->second : c.sound;
  const auto sound = sounds_.find(soundName);
  if (sound == sounds_.end()) return;
  float gain = std::min(c.maxGain, c.gain + c.gainPerUnit * std::max(0.0f, amount - 1.0f));
  // Always three draws, so one cue's spread never shifts another's.
  gain *= 1.0f - rng_.Range(0.0f, c.gainJitter);
  const float semitones = rng_.Range(-c.pitchJitter, c.pitchJitter);
  const float pan = rng_.Range(-c.panJitter, c.panJitter);
  const double shown = Rounded(gain);
  gain = static_cast<float>(shown);
  EventTrace::Emit("sound", {{"name", soundName}, {"gain", shown}});
  if (const audio::SoundBuffer* b = SoundOutput(soundName)) {
    audio::VoiceParams p;
    p.gain = gain;
    p.pan = pan;
    p.pitch = std::pow(2.0f, semitones / 12.0f);
    GetScene().App().Audio()->GetMixer().Play(b, p);
  }
}

void SoundManager::SetStageLook(const std::string& look) {
  if (look_ == look) return;
  look_ = look;
  StartMusic();
}

void SoundManager::StartMusic() {
  const auto piece = music_.find(look_);
  const std::string name = piece != music_.end() ? piece->second.name : std::string();
  if (!MusicOn() || name == playingMusic_) return;
  audio::AudioSystem* out = GetScene().App().Audio();
  if (name.empty()) {
    if (out) out->GetMixer().StopMusic(musicFade_);
    playingMusic_.clear();
    return;
  }
  playingMusic_ = name;
  EventTrace::Emit("sound", {{"name", name}, {"gain", Rounded(musicGain_)}});
  if (const audio::SoundBuffer* b = MusicOutput(look_)) out->GetMixer().PlayMusic(b, musicGain_, musicFade_);
}

void SoundManager::SettingsChanged() {
  SoundManager* m = Find();
  if (!m) return;
  audio::AudioSystem* out = m->GetScene().App().Audio();
  if (!m->EffectsOn() && out) out->GetMixer().StopEffects();
  const bool musicOn = m->MusicOn();
  if (musicOn != m->musicWasOn_) {
    m->musicWasOn_ = musicOn;
    if (musicOn) {
      m->StartMusic();
    } else {
      if (out) out->GetMixer().StopMusic(0.3f);
      m->playingMusic_.clear();
    }
  }
}

}  // namespace unearth
