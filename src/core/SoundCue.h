// The sound of an action, asked for by whichever subsystem sees it happen (the soil
// falling, a stage spawning, a dig tick). The sound manager installs the player when it
// is created; without one, a cue is silent. Cues only observe: they never change play.
#pragma once

#include <string>

namespace unearth {

class SoundCue {
 public:
  class Player {
   public:
    virtual ~Player() = default;
    virtual void PlayCue(const std::string& cue, float amount) = 0;
    virtual void SetStageLook(const std::string& look) = 0;
  };

  // `amount`: how much happened (cubes dug or dropped), which scales the gain.
  static void Play(const char* cue, float amount = 1.0f) {
    if (player_) player_->PlayCue(cue, amount);
  }
  // The stage's look ("normal", "winter", "city", "universe", or "boss").
  static void StageLook(const std::string& look) {
    if (player_) player_->SetStageLook(look);
  }
  static void SetPlayer(Player* p) { player_ = p; }
  static Player* CurrentPlayer() { return player_; }

 private:
  static inline Player* player_ = nullptr;
};

}  // namespace unearth
