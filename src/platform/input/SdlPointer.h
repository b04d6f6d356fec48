// The live pointer: mouse (left button) and touch (the first finger down) read from SDL
// events, handed to Input once per frame in drawable pixels from the bottom left.
//
// Positions are kept as SDL reports them (window coordinates for the mouse, fractions of
// the window for touch) and converted when the frame's sample is taken, with the sizes of
// that moment, so the frame right after a resize or a move to a high-DPI screen is right.
#pragma once

#include <cstdint>

#include "platform/Input.h"
#include "platform/Math.h"

union SDL_Event;

namespace platform {

class SdlPointer {
 public:
  // Feeds one SDL event; true when it was a pointer event.
  bool HandleEvent(const SDL_Event& e);

  // The sample of the frame about to run. `windowSize` is in window coordinates (what
  // mouse events use), `drawableSize` in pixels; they differ on high-DPI screens.
  // A press and release that both fall between two frames still shows as one held
  // frame, so a quick tap is never lost.
  PointerSample TakeFrameSample(Vec2i windowSize, Vec2i drawableSize);
  void BeginFrame(Input& input, Vec2i windowSize, Vec2i drawableSize) {
    input.BeginFrame(TakeFrameSample(windowSize, drawableSize));
  }

  // The centre of window pixel (x, y) (top-left origin) in drawable pixels from the bottom left.
  static Vec2 WindowToDrawable(float x, float y, Vec2i windowSize, Vec2i drawableSize);
  // A touch point given as fractions of the window (top-left origin), in drawable pixels.
  static Vec2 TouchToDrawable(float fx, float fy, Vec2i drawableSize);

 private:
  enum class Source { None, Mouse, Touch };
  void Press(Source source, float x, float y);
  void MoveTo(Source source, float x, float y);
  void Release();

  Vec2 Convert(Source source, float x, float y, Vec2i windowSize, Vec2i drawableSize) const;

  bool held_ = false;
  bool pressedSinceSample_ = false;
  bool tapPending_ = false;      // a press that ended before any frame saw it
  Source source_ = Source::None;  // what `x_`, `y_` are measured in
  std::int64_t touch_ = 0, finger_ = 0;  // the finger being followed while a touch is held
  float x_ = 0.0f, y_ = 0.0f;     // window coordinates (mouse) or window fractions (touch)
  Source tapSource_ = Source::None;
  float tapX_ = 0.0f, tapY_ = 0.0f;
};

}  // namespace platform
