#include "platform/input/SdlPointer.h"

#include <SDL.h>

namespace platform {

Vec2 SdlPointer::WindowToDrawable(float x, float y, Vec2i windowSize, Vec2i drawableSize) {
  if (windowSize.x <= 0 || windowSize.y <= 0) return Vec2(0.0f);
  const float sx = static_cast<float>(drawableSize.x) / static_cast<float>(windowSize.x);
  const float sy = static_cast<float>(drawableSize.y) / static_cast<float>(windowSize.y);
  // Window pixel (x, y) covers [x, x + 1) from the top left; its centre is what was pointed at.
  return Vec2((x + 0.5f) * sx, static_cast<float>(drawableSize.y) - (y + 0.5f) * sy);
}

Vec2 SdlPointer::TouchToDrawable(float fx, float fy, Vec2i drawableSize) {
  return Vec2(fx * static_cast<float>(drawableSize.x), (1.0f - fy) * static_cast<float>(drawableSize.y));
}

Vec2 SdlPointer::Convert(Source source, float x, float y, Vec2i windowSize, Vec2i drawableSize) const {
  if (source == Source::Touch) return TouchToDrawable(x, y, drawableSize);
  if (source == Source::Mouse) return WindowToDrawable(x, y, windowSize, drawableSize);
  return Vec2(0.0f);
}

void SdlPointer::Press(Source source, float x, float y) {
  if (held_) return;  // the mouse and a second finger wait until the first press ends
  held_ = true;
  pressedSinceSample_ = true;
  source_ = source;
  x_ = x;
  y_ = y;
}

void SdlPointer::MoveTo(Source source, float x, float y) {
  // A hovering mouse moves the pointer; while a press is held only its own source does.
  if (held_ && source != source_) return;
  if (!held_ && source == Source::Touch) return;
  source_ = source;
  x_ = x;
  y_ = y;
}

void SdlPointer::Release() {
  if (!held_) return;
  held_ = false;
  if (pressedSinceSample_) {
    tapPending_ = true;
    tapSource_ = source_;
    tapX_ = x_;
    tapY_ = y_;
  }
}

bool SdlPointer::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touch also arrives as mouse events on some systems; the finger events carry it.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        Press(Source::Mouse, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      } else if (source_ == Source::Mouse) {
        MoveTo(Source::Mouse, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        Release();
      }
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      MoveTo(Source::Mouse, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;  // the mouse, seen as a finger
      if (e.type == SDL_FINGERDOWN) {
        if (!held_) {
          touch_ = e.tfinger.touchId;
          finger_ = e.tfinger.fingerId;
        }
        Press(Source::Touch, e.tfinger.x, e.tfinger.y);
      } else if (held_ && source_ == Source::Touch && e.tfinger.touchId == touch_ && e.tfinger.fingerId == finger_) {
        MoveTo(Source::Touch, e.tfinger.x, e.tfinger.y);
        if (e.type == SDL_FINGERUP) Release();
      }
      return true;
    case SDL_WINDOWEVENT:
      // The button-up of a press may never come once another window has the focus.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Release();
      return false;
    default:
      return false;
  }
}

PointerSample SdlPointer::TakeFrameSample(Vec2i windowSize, Vec2i drawableSize) {
  PointerSample s;
  if (tapPending_ && !held_) {
    s.held = true;
    s.position = Convert(tapSource_, tapX_, tapY_, windowSize, drawableSize);
  } else {
    s.held = held_;
    s.position = Convert(source_, x_, y_, windowSize, drawableSize);
  }
  tapPending_ = false;
  pressedSinceSample_ = false;
  return s;
}

}  // namespace platform
