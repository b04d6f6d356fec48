// The first-stage hint: until a player has dug a few cubes, an animated hand over the aim
// shows the two moves of the game, drag to aim, then hold to dig. Once learned it never
// comes back (a key in the save), on this run or any later one.
#pragma once

#include <memory>
#include <string>

#include "core/GameTypes.h"
#include "core/Singleton.h"

namespace platform {
class PrefsStore;
}

namespace unearth {

class HintManager : public Singleton<HintManager> {
 public:
  HintManager();
  ~HintManager() override;
  static constexpr const char* kHintLearned = "HintLearned";

  // Scene fields: the hand (an element of the aim's canvas), the caption (a text), the
  // captions of the two moves, cubes a player digs before the hint counts as learned,
  // seconds of one drag-and-hold cycle.
  Ref<RectTransform> hand;
  Ref<UiText> caption;
  std::string dragText = "DRAG TO AIM";
  std::string holdText = "HOLD TO DIG";
  int cubesToLearn = 40;
  float cycleSeconds = 2.4f;

  void Load(FieldReader& r);
  void OnCreate() override;
  // After the dig controller, so the hand follows the aim of this frame.
  void LateTick() override;

  bool Learned() const;
  bool Showing() const { return showing_; }
  // Where the animation stands: true in the hold half of the cycle.
  bool ShowsHold() const;

 private:
  void Show(bool on);
  PrefsStore& Store() const;

  bool showing_ = false;
  bool announced_ = false;
  int dugAtStart_ = -1;
  float clock_ = 0.0f;
  mutable std::unique_ptr<PrefsStore> fallback_;
};

}  // namespace unearth
