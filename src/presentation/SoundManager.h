// What the game sounds like: the sounds and music of content/sound, and the cues the game gives at each action (a dig, a fall, a crystal, a
// star, the clear, a firework, a button...). Each cue's sound, gain and the spread of
// its pitch and gain come from the bank file; the spread is drawn from a generator of
// its own, seeded from the run's seed, so sound never changes how a run plays. Every
// sound started is a `sound` trace event (name, gain). The bank is read and checked when
// the scene loads; it is rendered then only where it is heard (a device or --audio-out),
// so a headless run pays nothing for sound but its trace.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "core/Singleton.h"
#include "core/SoundCue.h"
#include "platform/Random.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/Synth.h"

namespace unearth {

class SoundManager : public Singleton<SoundManager>, public SoundCue::Player {
 public:
  // The cues the game gives; the bank must map every one of them, and no other.
  static const std::vector<std::string>& CueNames();

  struct Cue {
    std::string sound;                         // the sound of a look that has none of its own
    std::map<std::string, std::string> looks;  // stage look -> sound
    float gain = 1.0f;                         // for an amount of 1
    float gainPerUnit = 0.0f;                  // added for each unit beyond the first
    float maxGain = 1.0f;
    float gainJitter = 0.0f;                   // up to this share quieter, at random
    float pitchJitter = 0.0f;                  // up to this many semitones either way
    float panJitter = 0.0f;
  };

  // A manager freed without its destroy hook must not stay the cues' player.
  ~SoundManager() override {
    if (SoundCue::CurrentPlayer() == this) SoundCue::SetPlayer(nullptr);
  }

  // Scene field: bank, the sound bank file ("sound/bank.json").
  void Load(FieldReader& r);
  void OnCreate() override;
  void OnDestroyed() override;

  // The game's cues arrive through SoundCue, whose player this is while it lives.
  // `amount`: how much happened (cubes dug or dropped), scaling the gain.
  void PlayCue(const std::string& cue, float amount) override;
  // The stage's look ("normal", "winter", "city", "universe", or "boss"): its music and
  // the colour of its dig sounds.
  void SetStageLook(const std::string& look) override;
  // The settings changed: stop or start at once what was switched.
  static void SettingsChanged();

  // For tests and tools: the descriptions, by sound name and by look.
  const std::map<std::string, platform::audio::SoundDesc>& Sounds() const { return sounds_; }
  const std::map<std::string, platform::audio::MusicDesc>& Music() const { return music_; }
  const std::map<std::string, Cue>& Cues() const { return cues_; }
  const std::string& Look() const { return look_; }

 private:
  static SoundManager* Find();
  void StartMusic();
  bool EffectsOn() const;
  bool MusicOn() const;
  // The rendered sound or music piece as the output holds it; null where nothing is
  // heard. Rendered on first use.
  const platform::audio::SoundBuffer* SoundOutput(const std::string& name);
  const platform::audio::SoundBuffer* MusicOutput(const std::string& look);

  std::string bankFile_;
  std::map<std::string, platform::audio::SoundDesc> sounds_;
  std::map<std::string, platform::audio::MusicDesc> music_;  // by look
  std::map<std::string, const platform::audio::SoundBuffer*> soundOutputs_, musicOutputs_;
  std::map<std::string, Cue> cues_;
  float musicGain_ = 0.5f;
  float musicFade_ = 1.0f;
  std::string look_;
  std::string playingMusic_;
  platform::Random rng_;
  bool musicWasOn_ = false;
};

}  // namespace unearth
