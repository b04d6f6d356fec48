#include "platform/display/NullDisplay.h"

#include <SDL.h>

namespace platform {

NullDisplay::NullDisplay(const Options& options) : size_(options.width, options.height) {
  // Only the event queue: it turns Ctrl-C into a quit event, so a headless run can stop cleanly.
  eventsInit_ = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
}

NullDisplay::~NullDisplay() {
  if (eventsInit_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

bool NullDisplay::PumpEvents(const std::function<void(const SDL_Event&)>& onEvent) {
  if (!eventsInit_) {
    NotifyIfResized();
    return !closed_;
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) closed_ = true;
    if (onEvent) onEvent(e);
  }
  NotifyIfResized();
  return !closed_;
}

void NullDisplay::Resize(Vec2i size) { size_ = glm::clamp(size, Vec2i(1, 1), Vec2i(16384, 16384)); }

bool NullDisplay::ReadPixels(std::vector<std::uint8_t>& rgba, int& w, int& h) {
  rgba.clear();
  w = h = 0;
  return false;
}

}  // namespace platform
