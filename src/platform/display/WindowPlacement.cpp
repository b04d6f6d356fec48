#include "platform/display/WindowPlacement.h"

#include <algorithm>

#include "platform/PrefsStore.h"

namespace platform {

namespace {

// Room left for a title bar and a window frame.
constexpr int kFrameRoom = 40;
constexpr int kMinSide = 160;
// How much of the window's top strip must lie on its screen for the place to count: a
// player must be able to grab the title bar.
constexpr int kGrabStrip = 48;

Vec2i FitInside(Vec2i size, Vec2i area, bool keepShape) {
  const Vec2i room(std::max(kMinSide, area.x - kFrameRoom), std::max(kMinSide, area.y - kFrameRoom));
  if (keepShape) {
    float s = 1.0f;
    if (size.x > room.x) s = std::min(s, static_cast<float>(room.x) / static_cast<float>(size.x));
    if (size.y > room.y) s = std::min(s, static_cast<float>(room.y) / static_cast<float>(size.y));
    if (s < 1.0f) size = Vec2i(static_cast<int>(static_cast<float>(size.x) * s), static_cast<int>(static_cast<float>(size.y) * s));
  }
  return glm::clamp(size, Vec2i(kMinSide), glm::max(room, Vec2i(kMinSide)));
}

bool TopStripOn(const ScreenArea& a, Vec2i position, Vec2i size) {
  const int left = std::max(a.position.x, position.x);
  const int right = std::min(a.position.x + a.size.x, position.x + size.x);
  const int top = std::max(a.position.y, position.y);
  const int bottom = std::min(a.position.y + a.size.y, position.y + kGrabStrip);
  return right - left >= std::min(kGrabStrip, size.x) && bottom > top;
}

}  // namespace

std::optional<WindowPlacement> WindowPlacement::Load(const PrefsStore& prefs) {
  for (const char* key : {kX, kY, kWidth, kHeight, kScreen})
    if (!prefs.Has(key)) return std::nullopt;
  WindowPlacement p;
  p.position = Vec2i(prefs.Get(kX, 0), prefs.Get(kY, 0));
  p.size = Vec2i(prefs.Get(kWidth, 0), prefs.Get(kHeight, 0));
  p.screen = prefs.Get(kScreen, 0);
  p.fullscreen = prefs.Get(kFullscreen, 0) == 1;
  if (p.size.x <= 0 || p.size.y <= 0 || p.screen < 0) return std::nullopt;
  return p;
}

void WindowPlacement::Save(PrefsStore& prefs) const {
  prefs.SetMany({{kX, position.x},
                 {kY, position.y},
                 {kWidth, size.x},
                 {kHeight, size.y},
                 {kScreen, screen},
                 {kFullscreen, fullscreen ? 1 : 0}});
}

WindowOpening ChooseWindowOpening(const std::optional<WindowPlacement>& saved, const std::vector<ScreenArea>& screens,
                                  Vec2i wantedSize, bool sizeWins) {
  WindowOpening out;
  out.placement.size = wantedSize;
  if (screens.empty()) return out;  // nothing known about the desktop: let the system place it
  const bool known = saved && saved->screen < static_cast<int>(screens.size());
  if (saved) out.placement.fullscreen = saved->fullscreen;
  if (known) {
    out.placement.screen = saved->screen;
    if (!sizeWins) out.placement.size = saved->size;
  }
  const ScreenArea& area = screens[static_cast<std::size_t>(out.placement.screen)];
  // A saved size was the player's own choice on that screen: fit it, but do not reshape
  // it more than the screen needs; a default or asked-for size keeps its shape.
  out.placement.size = FitInside(out.placement.size, area.size, !known || sizeWins);
  if (known && TopStripOn(area, saved->position, out.placement.size)) {
    out.centred = false;
    out.placement.position = saved->position;
  }
  return out;
}

}  // namespace platform
