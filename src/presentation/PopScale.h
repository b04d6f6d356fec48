// A popup's entrance: its scale grows from small to full with a little overshoot, so a
// compliment pops instead of just appearing. Runs on the frame time.
#pragma once

#include "core/GameTypes.h"

namespace unearth {

class PopScale : public Component {
 public:
  float duration = 0.35f;   // seconds to full size
  float startScale = 0.2f;  // share of the full scale it starts at
  float overshoot = 1.7f;   // how far past full size it swings; 0 for none

  // Content fields: duration (> 0), startScale (>= 0), overshoot (>= 0), all optional.
  void Load(FieldReader& r);
  // Remembers the full scale and starts small.
  void OnCreate() override;
  void Tick() override;

  bool Done() const { return elapsed_ >= duration; }
  // The share of the full scale at progress x in [0, 1]: startScale at 0, 1 at 1.
  float ScaleAt(float x) const;

 private:
  Vec3 fullScale_{1.0f};
  float elapsed_ = 0.0f;
};

}  // namespace unearth
