/*
 * Feeds hand-built SDL events to a SdlPointer and checks the one pointer it reports per frame.
 * Events go in through HandleEvent, and a frame then reads the result, either with BeginFrame,
 * which updates an Input, or with TakeFrameSample, which returns the sample itself. Both are given
 * the window and drawable sizes of that frame, and positions come out in drawable pixels measured
 * from the bottom left. A quick tap is spread over successive frames, so the number and order of
 * frame calls matter as much as the events.
 */
#include "platform/input/SdlPointer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/Input.h"

using platform::Input;
using platform::PointerSample;
using platform::SdlPointer;
using platform::Vec2;
using platform::Vec2i;

namespace {

// Coordinates are window points counted from the top left, as SDL reports them. Passing
// SDL_TOUCH_MOUSEID as `which` marks an event that SDL made from a touch.
SDL_Event MouseButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event MouseMove(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// Unlike the mouse helpers, x and y are fractions of the window from 0 to 1, with y growing
// downwards. The default touch id differs from SDL_MOUSE_TOUCHID, so the event counts as a real
// finger.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID touch = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touch;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event Window(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  return e;
}

const Vec2i kWindow{360, 640};
const Vec2i kDrawable{720, 1280};  // a 2x screen

}  // namespace

TEST(SdlPointer, WindowPixelsMapToDrawablePixelsFromTheBottomLeft) {
  struct Case {
    float x, y;
    Vec2i window, drawable;
    Vec2 expected;
  } cases[] = {
      {0, 0, {720, 1280}, {720, 1280}, {0.5f, 1279.5f}},       // top-left pixel
      {719, 1279, {720, 1280}, {720, 1280}, {719.5f, 0.5f}},   // bottom-right pixel
      {0, 0, {360, 640}, {720, 1280}, {1.0f, 1279.0f}},        // high-DPI: one point is 2x2 pixels
      {359, 639, {360, 640}, {720, 1280}, {719.0f, 1.0f}},
      {100, 200, {400, 800}, {400, 800}, {100.5f, 599.5f}},    // after a resize
      {10, 10, {0, 0}, {720, 1280}, {0.0f, 0.0f}},              // minimised: no size, no crash
  };
  for (const Case& c : cases) {
    // The centre of the window point is scaled and y is flipped. For (359, 639) at 2x, x is 359.5
    // * 2 = 719 and y is 1280 - 639.5 * 2 = 1.
    const Vec2 p = SdlPointer::WindowToDrawable(c.x, c.y, c.window, c.drawable);
    EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.x << "," << c.y;
  }
  // Fractions get no half-pixel offset: 0.25 * 720 = 180, and (1 - 0.75) * 1280 = 320.
  const Vec2 touch = SdlPointer::TouchToDrawable(0.25f, 0.75f, kDrawable);
  EXPECT_FLOAT_EQ(touch.x, 180.0f);
  EXPECT_FLOAT_EQ(touch.y, 320.0f);
}

TEST(SdlPointer, MouseDragGivesHeldDownAndUpFrames) {
  SdlPointer pointer;
  Input input;
  pointer.HandleEvent(MouseMove(10, 20));
  pointer.BeginFrame(input, kWindow, kDrawable);
  EXPECT_FALSE(input.PointerHeld());
  EXPECT_EQ(input.PointerPosition(), Vec2(21.0f, 1239.0f));  // a hovering mouse still moves the pointer

  pointer.HandleEvent(MouseButton(true, 10, 20));
  pointer.BeginFrame(input, kWindow, kDrawable);
  EXPECT_TRUE(input.PointerDown());

  pointer.HandleEvent(MouseMove(30, 40));
  pointer.BeginFrame(input, kWindow, kDrawable);
  EXPECT_TRUE(input.PointerHeld());
  EXPECT_FALSE(input.PointerDown());
  EXPECT_EQ(input.PointerPosition(), Vec2(61.0f, 1199.0f));

  // The release differs from the last move, which shows that a button event carries its own
  // position: 32.5 * 2 = 65 and 1280 - 44.5 * 2 = 1191.
  pointer.HandleEvent(MouseButton(false, 32, 44));
  pointer.BeginFrame(input, kWindow, kDrawable);
  EXPECT_TRUE(input.PointerUp());
  EXPECT_EQ(input.PointerPosition(), Vec2(65.0f, 1191.0f));
}

TEST(SdlPointer, PositionFollowsAResizeWithoutNewEvents) {
  SdlPointer pointer;
  pointer.HandleEvent(MouseButton(true, 100, 100));
  const PointerSample before = pointer.TakeFrameSample({360, 640}, {360, 640});
  // No event arrives between the two samples, so the stored window point is converted again with
  // the new sizes: x is 100.5 * 2 = 201 and y is 1000 - 201 = 799.
  const PointerSample after = pointer.TakeFrameSample({360, 500}, {720, 1000});  // resized, then moved to 2x
  EXPECT_EQ(before.position, Vec2(100.5f, 539.5f));
  EXPECT_EQ(after.position, Vec2(201.0f, 799.0f));
  EXPECT_TRUE(after.held);
}

TEST(SdlPointer, QuickTapBetweenFramesIsSeenForOneFrame) {
  SdlPointer pointer;
  Input input;
  pointer.BeginFrame(input, kWindow, kDrawable);
  // Press and release both arrive before the next frame. The press must still be reported there,
  // with the release held back to the frame after, or the tap would be lost.
  pointer.HandleEvent(MouseButton(true, 50, 60));
  pointer.HandleEvent(MouseButton(false, 50, 60));
  pointer.BeginFrame(input, kWindow, kDrawable);
  EXPECT_TRUE(input.PointerDown());
  EXPECT_EQ(input.PointerPosition(), Vec2(101.0f, 1159.0f));
  pointer.BeginFrame(input, kWindow, kDrawable);
  EXPECT_TRUE(input.PointerUp());
  pointer.BeginFrame(input, kWindow, kDrawable);
  EXPECT_FALSE(input.PointerHeld());
  EXPECT_FALSE(input.PointerUp());
}

TEST(SdlPointer, TouchFollowsTheFirstFingerOnly) {
  SdlPointer pointer;
  pointer.HandleEvent(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
  pointer.HandleEvent(Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f));  // a second finger is ignored
  pointer.HandleEvent(Finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f));
  PointerSample s = pointer.TakeFrameSample(kWindow, kDrawable);
  EXPECT_TRUE(s.held);
  EXPECT_EQ(s.position, Vec2(360.0f, 640.0f));

  pointer.HandleEvent(Finger(SDL_FINGERMOTION, 7, 0.25f, 0.0f));
  s = pointer.TakeFrameSample(kWindow, kDrawable);
  EXPECT_EQ(s.position, Vec2(180.0f, 1280.0f));

  // Lifting the ignored finger must not release the pointer, which still belongs to finger 7.
  pointer.HandleEvent(Finger(SDL_FINGERUP, 8, 0.1f, 0.1f));
  EXPECT_TRUE(pointer.TakeFrameSample(kWindow, kDrawable).held);
  pointer.HandleEvent(Finger(SDL_FINGERUP, 7, 0.25f, 1.0f));
  s = pointer.TakeFrameSample(kWindow, kDrawable);
  EXPECT_FALSE(s.held);
  EXPECT_EQ(s.position, Vec2(180.0f, 0.0f));
}

TEST(SdlPointer, EventsSdlMirrorsBetweenMouseAndTouchCountOnce) {
  SdlPointer pointer;
  // Touch as SDL also reports it to mouse listeners: only the finger counts.
  EXPECT_TRUE(pointer.HandleEvent(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.25f)));
  // HandleEvent returns false for an event it does not use, and the position must stay where the
  // finger put it.
  EXPECT_FALSE(pointer.HandleEvent(MouseButton(true, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)));
  EXPECT_FALSE(pointer.HandleEvent(MouseMove(6, 6, SDL_TOUCH_MOUSEID)));
  EXPECT_FALSE(pointer.HandleEvent(MouseButton(false, 6, 6, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)));
  PointerSample s = pointer.TakeFrameSample(kWindow, kDrawable);
  EXPECT_TRUE(s.held);
  EXPECT_EQ(s.position, Vec2(360.0f, 960.0f));
  pointer.HandleEvent(Finger(SDL_FINGERUP, 1, 0.5f, 0.25f));
  // Takes the frame that reports the release, so the mouse half below starts with nothing held.
  pointer.TakeFrameSample(kWindow, kDrawable);

  // The mouse as SDL may also report it as a finger: only the mouse counts.
  EXPECT_FALSE(pointer.HandleEvent(Finger(SDL_FINGERDOWN, 0, 0.0f, 0.0f, SDL_MOUSE_TOUCHID)));
  EXPECT_FALSE(pointer.TakeFrameSample(kWindow, kDrawable).held);
}

TEST(SdlPointer, OtherButtonsDoNotPressAndLostFocusReleases) {
  SdlPointer pointer;
  pointer.HandleEvent(MouseButton(true, 1, 1, SDL_BUTTON_RIGHT));
  EXPECT_FALSE(pointer.TakeFrameSample(kWindow, kDrawable).held);
  pointer.HandleEvent(MouseButton(true, 1, 1));
  EXPECT_TRUE(pointer.TakeFrameSample(kWindow, kDrawable).held);
  // No button-up will follow, so without this release the pointer would stay held.
  pointer.HandleEvent(Window(SDL_WINDOWEVENT_FOCUS_LOST));  // the button-up goes to another window
  EXPECT_FALSE(pointer.TakeFrameSample(kWindow, kDrawable).held);
}
