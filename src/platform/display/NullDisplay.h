// Headless without rendering: no window, no GL; frames are not drawn and cannot be
// read back, everything else (input scripts, logic, physics) runs as usual.
#pragma once

#include "platform/display/Display.h"

namespace platform {

class NullDisplay : public Display {
 public:
  explicit NullDisplay(const Options& options);
  ~NullDisplay() override;

  bool PumpEvents(const std::function<void(const SDL_Event&)>& onEvent) override;
  Vec2i DrawableSize() const override { return size_; }
  Vec2i WindowSize() const override { return size_; }
  bool HasGl() const override { return false; }
  void BeginFrame() override {}
  void Present() override {}
  bool ReadPixels(std::vector<std::uint8_t>& rgba, int& w, int& h) override;
  void Resize(Vec2i windowSize) override;

 private:
  Vec2i size_;
  bool eventsInit_ = false;
  bool closed_ = false;
};

}  // namespace platform
