// The desktop keys as operations, and where a desktop window opens again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/PrefsStore.h"
#include "platform/display/WindowPlacement.h"
#include "platform/input/SdlKeyboard.h"

using platform::InputOperation;
using platform::ScreenArea;
using platform::SdlKeyboard;
using platform::Vec2i;
using platform::WindowPlacement;

namespace {

// Builds a key event from zeroed memory, so fields not set here have a known value. The defaults
// describe a fresh press with no modifier, and the table overrides just what a case is about.
SDL_Event Key(SDL_Keycode key, Uint16 mod = KMOD_NONE, Uint32 type = SDL_KEYDOWN, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  return e;
}

}  // namespace

TEST(SdlKeyboard, DesktopKeysBecomeOperationsAndOtherKeysNothing) {
  struct Case {
    const char* name;
    SDL_Event event;
    // Empty means the key must be left alone.
    std::vector<InputOperation> ops;
  };
  const Case cases[] = {
      {"escape", Key(SDLK_ESCAPE), {InputOperation::ToggleSettings}},
      {"f11", Key(SDLK_F11), {InputOperation::ToggleFullscreen}},
      {"alt_enter", Key(SDLK_RETURN, KMOD_LALT), {InputOperation::ToggleFullscreen}},
      {"alt_keypad_enter", Key(SDLK_KP_ENTER, KMOD_RALT), {InputOperation::ToggleFullscreen}},
      {"ctrl_q", Key(SDLK_q, KMOD_LCTRL), {InputOperation::Quit}},
      {"cmd_q", Key(SDLK_q, KMOD_LGUI), {InputOperation::Quit}},
      {"enter_alone", Key(SDLK_RETURN), {}},
      {"q_alone", Key(SDLK_q), {}},
      {"ctrl_escape", Key(SDLK_ESCAPE, KMOD_LCTRL), {}},
      {"escape_released", Key(SDLK_ESCAPE, KMOD_NONE, SDL_KEYUP), {}},
      {"escape_held_repeat", Key(SDLK_ESCAPE, KMOD_NONE, SDL_KEYDOWN, 1), {}},
  };
  for (const Case& c : cases) {
    // A new keyboard for each case keeps operations from one case out of the next.
    SdlKeyboard k;
    // The return value has to agree with the queue: true exactly when the event produced an
    // operation.
    EXPECT_EQ(k.HandleEvent(c.event), !c.ops.empty()) << c.name;
    EXPECT_EQ(k.TakeOperations(), c.ops) << c.name;
    EXPECT_TRUE(k.TakeOperations().empty()) << c.name << ": taken once";
  }
}

// The two equal toggles must not be merged or cancelled against each other; the queue is a
// sequence, not a set.
TEST(SdlKeyboard, SeveralKeysBetweenTwoFramesAreAllKeptInOrder) {
  SdlKeyboard k;
  k.HandleEvent(Key(SDLK_ESCAPE));
  k.HandleEvent(Key(SDLK_F11));
  k.HandleEvent(Key(SDLK_ESCAPE));
  EXPECT_EQ(k.TakeOperations(), (std::vector<InputOperation>{InputOperation::ToggleSettings,
                                                              InputOperation::ToggleFullscreen,
                                                              InputOperation::ToggleSettings}));
}

TEST(WindowPlacement, RoundTripsThroughTheSaveAndAPartialOneIsNone) {
  platform::PrefsStore prefs = platform::PrefsStore::OpenMemory();
  EXPECT_FALSE(WindowPlacement::Load(prefs));
  // The negative x is a valid place, as on a screen to the left of the main one, so the sign must
  // survive saving.
  const WindowPlacement p{Vec2i(-1800, 40), Vec2i(600, 1000), 1, true};
  p.Save(prefs);
  EXPECT_EQ(WindowPlacement::Load(prefs), p);
  prefs.Set(WindowPlacement::kWidth, 0);  // a damaged size is no placement at all
  EXPECT_FALSE(WindowPlacement::Load(prefs));
}

TEST(WindowPlacement, OpensWhereItWasOrCentredOnAScreenThatIsThere) {
  const std::vector<ScreenArea> two = {{Vec2i(0, 0), Vec2i(1920, 1040)}, {Vec2i(1920, 0), Vec2i(1280, 984)}};
  const std::vector<ScreenArea> one = {two[0]};
  struct Case {
    const char* name;
    std::optional<WindowPlacement> saved;
    std::vector<ScreenArea> screens;
    Vec2i wanted;
    // When true, the wanted size replaces the saved one while the saved position is kept.
    bool sizeWins;
    bool centred;
    int screen;
    Vec2i position, size;
  };
  // Sizes leave 40 units free on each axis. With nothing saved, 720x1280 is scaled to the 1000
  // left of 1040, and 720 * 1000 / 1280 = 562.5 becomes 562. A saved size is instead cut per axis:
  // 1900x1000 on the 1280x984 screen becomes 1240x944. If the saved screen is gone, the saved size
  // is dropped too and the default is fitted to screen 0; if just the position is unusable, screen
  // and size are kept and the window is centred.
  const Case cases[] = {
      {"nothing_saved_fits_the_portrait_default", std::nullopt, one, {720, 1280}, false, true, 0, {0, 0}, {562, 1000}},
      {"saved_on_the_second_screen", WindowPlacement{{2000, 100}, {500, 800}, 1, false}, two, {720, 1280}, false,
       false, 1, {2000, 100}, {500, 800}},
      {"second_screen_unplugged", WindowPlacement{{2000, 100}, {500, 800}, 1, false}, one, {720, 1280}, false, true,
       0, {0, 0}, {562, 1000}},
      {"place_no_longer_on_its_screen", WindowPlacement{{5000, 100}, {500, 800}, 1, false}, two, {720, 1280}, false,
       true, 1, {0, 0}, {500, 800}},
      {"title_bar_above_the_screen", WindowPlacement{{100, -300}, {500, 800}, 0, false}, two, {720, 1280}, false, true,
       0, {0, 0}, {500, 800}},
      {"too_big_for_its_screen_now", WindowPlacement{{1920, 0}, {1900, 1000}, 1, false}, two, {720, 1280}, false,
       false, 1, {1920, 0}, {1240, 944}},
      {"asked_size_wins_place_stays", WindowPlacement{{2000, 100}, {500, 800}, 1, false}, two, {400, 600}, true,
       false, 1, {2000, 100}, {400, 600}},
  };
  for (const Case& c : cases) {
    const platform::WindowOpening o = platform::ChooseWindowOpening(c.saved, c.screens, c.wanted, c.sizeWins);
    EXPECT_EQ(o.centred, c.centred) << c.name;
    EXPECT_EQ(o.placement.screen, c.screen) << c.name;
    // For a centred window the position in the table is a filler and is not compared.
    if (!c.centred) {
      EXPECT_EQ(o.placement.position, c.position) << c.name;
    }
    EXPECT_EQ(o.placement.size, c.size) << c.name;
  }
  // Fullscreen comes back with the window.
  EXPECT_TRUE(platform::ChooseWindowOpening(WindowPlacement{{10, 10}, {500, 800}, 0, true}, one, {720, 1280}, false)
                  .placement.fullscreen);
}
