// The pointer as the game sees it: held, pressed or released this frame, position in
// pixels from the bottom left. Mouse, touch or a scripted timeline feed it. Keys reach
// the game only as operations asked for this frame.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/Math.h"

namespace platform {

// What a key (or any other source) can ask of the game or the app.
enum class InputOperation { ToggleSettings, ToggleFullscreen, Quit };

struct PointerSample {
  bool held = false;
  Vec2 position{0.0f};
  bool operator==(const PointerSample&) const = default;
};

class Input {
 public:
  bool PointerHeld() const { return now_.held; }
  bool PointerDown() const { return now_.held && !before_.held; }  // pressed this frame
  bool PointerUp() const { return !now_.held && before_.held; }    // released this frame
  Vec2 PointerPosition() const { return now_.position; }
  // A press that began on a UI button belongs to the UI until it is released, so game
  // code that digs or drags ignores it.
  bool PointerOnUi() const { return onUi_; }
  void ClaimPointerForUi() { onUi_ = true; }

  // True when the operation was asked for this frame.
  bool Requested(InputOperation op) const {
    return std::find(operations_.begin(), operations_.end(), op) != operations_.end();
  }
  const std::vector<InputOperation>& Operations() const { return operations_; }

  // Driver side: one sample per frame, before anything reads the state; the operations
  // of the frame before are forgotten.
  void BeginFrame(const PointerSample& s, std::vector<InputOperation> operations = {}) {
    operations_ = std::move(operations);
    before_ = now_;
    now_ = s;
    if (!before_.held && !now_.held) onUi_ = false;
    if (!before_.held && now_.held) onUi_ = false;  // a new press starts unclaimed
  }
  const PointerSample& Sample() const { return now_; }

 private:
  PointerSample before_, now_;
  bool onUi_ = false;
  std::vector<InputOperation> operations_;
};

}  // namespace platform
