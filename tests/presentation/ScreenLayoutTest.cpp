// Every screen of the game on every screen shape: what a player sees lies on the screen,
// the strip, counter, gear, slider, buttons and panels keep clear of one another, every
// text fits its box, and every button a player must press is at least 44 points across.
// Pure layout (no drawing): the rects the renderer would fill, from the scene itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/CoreTestGame.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiFontLibrary.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiText.h"
#include "platform/ui/UiTextLayout.h"
#include "platform/render/MeshRenderer.h"
#include "play/DigToolManager.h"
#include "play/IngameControllManager.h"
#include "stages/StageManager.h"
#include "presentation/ResolutionManager.h"
#include "presentation/SettingManager.h"
#include "presentation/ShopManager.h"
#include "presentation/UiManager.h"

using coretest::TestGame;
using platform::Bounds;
using platform::SceneObject;
using platform::Vec2;
using platform::Vec3;
using unearth::GP;

namespace {

struct ScreenShape {
  const char* name;
  int w, h;
  float pixelsPerPoint;  // the device's scale: a 1080 x 2340 phone is 360 points wide
  // A window that opened at this size and was resized to w x h while playing (0: none).
  int openedW = 0, openedH = 0;
};

const ScreenShape kShapes[] = {
    {"phone_720x1280", 720, 1280, 2.0f},   {"tall_phone_1080x2340", 1080, 2340, 3.0f},
    {"window_1280x720", 1280, 720, 1.0f},  {"full_hd_1920x1080", 1920, 1080, 1.0f},
    {"small_phone_360x640", 360, 640, 1.0f}, {"tablet_2048x1536", 2048, 1536, 2.0f},
    {"phone_1170x2532", 1170, 2532, 3.0f},   {"small_phone_480x854", 480, 854, 1.0f},
    {"tablet_1536x2048", 1536, 2048, 2.0f},  {"ultrawide_2560x1080", 2560, 1080, 1.0f},
    {"foldable_1768x2208", 1768, 2208, 2.5f}, {"square_1200x1200", 1200, 1200, 1.5f},
    {"resized_to_2560x1080", 2560, 1080, 1.0f, 720, 1280}, {"resized_to_600x1000", 600, 1000, 1.0f, 1280, 720},
};

enum class GameScreen { StartPanel, Play, SettingsOpen, ShopOpen, ClearShow, BossPuzzle, BossClear, FadeToBlack, FadeFromBlack };

const char* NameOf(GameScreen s) {
  switch (s) {
    case GameScreen::StartPanel: return "start_panel";
    case GameScreen::Play: return "play";
    case GameScreen::SettingsOpen: return "settings_open";
    case GameScreen::ShopOpen: return "shop_open";
    case GameScreen::ClearShow: return "clear_show";
    case GameScreen::BossPuzzle: return "boss_puzzle";
    case GameScreen::BossClear: return "boss_clear";
    case GameScreen::FadeToBlack: return "fade_to_black";
    case GameScreen::FadeFromBlack: return "fade_from_black";
  }
  return "?";
}

bool IsBoss(GameScreen s) { return s == GameScreen::BossPuzzle || s == GameScreen::BossClear; }

const coretest::fs::path& BossContent() {
  static const coretest::fs::path dir = coretest::EditedContent("layout-boss", [](nlohmann::json& s) {
    coretest::ComponentJson(s, "GameProgressionManager", "GameProgressionManager")["goBossStage"] = true;
  });
  return dir;
}

// Walks a fresh game to the screen; false (with a failure) when the flow never got there.
bool Reach(TestGame& g, GameScreen s) {
  auto& flow = g.Flow();
  if (IsBoss(s)) {
    if (!g.RunUntil(GP::ingame)) return false;
    g.Frames(90);  // the fade is over and the camera has settled
    if (s == GameScreen::BossPuzzle) return true;
    unearth::IngameControllManager::Instance()->bossClearCount = 4;
    if (!g.RunUntil(GP::ClearPerformanceComplete)) return false;
    g.Frames(90);
    return true;
  }
  if (!g.RunUntil(GP::SpawnPerformanceComplete)) return false;
  if (s == GameScreen::FadeFromBlack) {
    g.Frames(10);
    return true;
  }
  g.Frames(70);  // the fade from black is over
  if (s == GameScreen::StartPanel) return true;
  flow.OnClickedGoInGameButton();
  if (flow.nowGp != GP::ingame) return false;
  g.HoldIngame();
  g.Frames(20);
  if (s == GameScreen::Play) return true;
  if (s == GameScreen::SettingsOpen) {
    unearth::SettingManager::Instance()->EnterSettingUI();
    g.Frames(20);
    return true;
  }
  if (s == GameScreen::ShopOpen) {
    unearth::ShopManager::Instance()->EnterShopUI();
    g.Frames(20);
    return true;
  }
  flow.GameProgressionChange(GP::Clear);
  if (!g.RunUntil(GP::ClearPerformanceComplete)) return false;
  g.Frames(90);  // the compliment has popped and settled
  if (s == GameScreen::ClearShow) return true;
  flow.OnClickedGoInitializeButton();
  g.Frames(12);  // half way to black
  return true;
}

struct Seen {
  std::string path;
  const SceneObject* object;
  Bounds rect;  // screen pixels from the bottom left
  const platform::UiText* text;
  platform::UiPlacement placement;
  float pixelsPerUnit;
};

std::string PathOf(const SceneObject& o) {
  std::string p = o.Name();
  for (const SceneObject* up = o.Parent(); up; up = up->Parent()) p = up->Name() + "/" + p;
  return p;
}

bool IsAncestor(const SceneObject* a, const SceneObject* b) {
  for (const SceneObject* up = b->Parent(); up; up = up->Parent())
    if (up == a) return true;
  return false;
}

// Every element of every screen canvas that draws something.
std::vector<Seen> Visible(platform::Scene& scene) {
  std::vector<Seen> out;
  for (const auto& obj : scene.Objects()) {
    if (obj->IsDestroyed() || !obj->ActiveInHierarchy()) continue;
    const platform::Canvas* canvas = obj->GetComponent<platform::Canvas>();
    if (!canvas || !canvas->IsScreenSpace()) continue;
    const float ppu = canvas->ScaleFactor();
    const platform::Mat4 toScreen = canvas->CanvasToOutput();
    platform::UiLayout::Walk(*canvas, false, [&](const SceneObject& o, const platform::UiPlacement& pl) {
      const auto* image = o.GetComponent<platform::UiImage>();
      const auto* text = o.GetComponent<platform::UiText>();
      const bool draws = (image && image->Color().a > 0) || (text && !text->Text().empty() && text->color.a > 0);
      if (!draws) return;
      const Bounds inCanvas = platform::UiLayout::MapRect(pl.toCanvas, pl.rectMin, pl.rectMax);
      const Vec3 a = Vec3(toScreen * platform::Vec4(inCanvas.min.x, inCanvas.min.y, 0.0f, 1.0f));
      const Vec3 b = Vec3(toScreen * platform::Vec4(inCanvas.max.x, inCanvas.max.y, 0.0f, 1.0f));
      Bounds r;
      r.min = Vec3(std::min(a.x, b.x), std::min(a.y, b.y), 0.0f);
      r.max = Vec3(std::max(a.x, b.x), std::max(a.y, b.y), 0.0f);
      out.push_back({PathOf(o), &o, r, text && !text->Text().empty() ? text : nullptr, pl, ppu});
    });
  }
  return out;
}

// The elements that must keep clear of one another where both are shown (a child may lie
// on its own parent).
const char* const kKeepClear[] = {
    "MainCanvas/StageStrip",
    "MainCanvas/StageStrip/BossAlarm",
    "MainCanvas/CrystalCounter",
    "MainCanvas/SettingsButton",
    "MainCanvas/ShopButton",
    "MainCanvas/Slider",
    "MainCanvas/NextStageButton",
    "MainCanvas/BossClearPanel",
    "MainCanvas/SmallResult",
    "MainCanvas/SmallStage0MainPanel/Banner",
    "MainCanvas/SmallStage0MainPanel/Banner/Title",
    "MainCanvas/ComplimentPicture",
    "MainCanvas/ComplimentText",
    "SettingsCanvas/SettingPanel/Card/Title",
    "SettingsCanvas/SettingPanel/Card/VibrationLabel",
    "SettingsCanvas/SettingPanel/VibrationToggle",
    "SettingsCanvas/SettingPanel/CloseButton",
};

bool Overlap(const Bounds& a, const Bounds& b, float slack) {
  return a.min.x < b.max.x - slack && b.min.x < a.max.x - slack && a.min.y < b.max.y - slack &&
         b.min.y < a.max.y - slack;
}

std::string Describe(const Bounds& r) {
  std::ostringstream s;
  s << "[" << r.min.x << ", " << r.min.y << " .. " << r.max.x << ", " << r.max.y << "]";
  return s.str();
}

// How much of the text sticks out of its box, in canvas units (0 when it fits).
struct TextFit {
  float overWidth = 0.0f, overHeight = 0.0f;
  std::size_t lines = 0;
};

TextFit Fit(const platform::UiText& text, const platform::UiPlacement& pl, float ppu, platform::UiFontLibrary& fonts) {
  TextFit f;
  platform::UiFont* font = fonts.Get(text.font);
  if (!font) return f;
  const auto layout = platform::UiTextLayout::Build(text, *font, pl.rectMin, pl.rectMax, ppu);
  const Vec2 size = pl.Size();
  f.lines = layout.lineWidths.size();
  float widest = 0.0f;
  for (float w : layout.lineWidths) widest = std::max(widest, w);
  f.overWidth = std::max(0.0f, widest - size.x);
  f.overHeight = std::max(0.0f, layout.lineHeight * static_cast<float>(f.lines) - size.y);
  return f;
}

// The world canvas quad's corners on the screen (pixels from the bottom left).
std::vector<Vec2> ScreenCorners(const SceneObject& o, const platform::Camera& camera) {
  std::vector<Vec2> out;
  const auto* canvas = o.GetComponent<platform::Canvas>();
  if (!canvas) return out;
  const platform::Mat4 toWorld = canvas->CanvasToOutput();
  const Vec2 size = canvas->Size();
  for (const Vec2 c : {Vec2(0.0f, 0.0f), Vec2(size.x, 0.0f), Vec2(size.x, size.y), Vec2(0.0f, size.y)}) {
    const Vec3 world = Vec3(toWorld * platform::Vec4(c, 0.0f, 1.0f));
    const Vec3 p = camera.WorldToScreenPoint(world);
    out.emplace_back(p.x, p.y);
  }
  return out;
}

// Whether point p lies inside the convex quad (either winding).
bool InsideQuad(const std::vector<Vec2>& q, Vec2 p) {
  int sign = 0;
  for (std::size_t i = 0; i < q.size(); ++i) {
    const Vec2 a = q[i], b = q[(i + 1) % q.size()];
    const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    const int s = cross > 0.0f ? 1 : (cross < 0.0f ? -1 : 0);
    if (s == 0) continue;
    if (sign == 0) sign = s;
    if (s != sign) return false;
  }
  return true;
}

struct LayoutCase {
  ScreenShape shape;
  GameScreen screen;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.shape.name << " " << NameOf(c.screen); }

std::vector<LayoutCase> AllCases() {
  std::vector<LayoutCase> out;
  for (const ScreenShape& s : kShapes)
    for (GameScreen g : {GameScreen::StartPanel, GameScreen::Play, GameScreen::SettingsOpen, GameScreen::ShopOpen,
                         GameScreen::ClearShow,
                         GameScreen::BossPuzzle, GameScreen::BossClear, GameScreen::FadeToBlack,
                         GameScreen::FadeFromBlack})
      out.push_back({s, g});
  return out;
}

class ScreenLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ScreenLayout, OnScreenClearOfEachOtherTextsFitButtonsBigEnough) {
  const LayoutCase c = GetParam();
  const float W = static_cast<float>(c.shape.w), H = static_cast<float>(c.shape.h);
  // A long count, so the counter's box is tried with more than one digit.
  const bool resized = c.shape.openedW > 0;
  TestGame g({{"Diamond_Local", 99999}}, IsBoss(c.screen) ? BossContent() : coretest::DefaultContent(),
             resized ? platform::Vec2i(c.shape.openedW, c.shape.openedH) : platform::Vec2i(c.shape.w, c.shape.h));
  ASSERT_TRUE(Reach(g, c.screen)) << "never reached " << NameOf(c.screen);
  if (resized) {
    g.App().SetScreenSize(c.shape.w, c.shape.h);
    g.Frames(2);
  }
  platform::SetUiFontDirectory((coretest::Generated() / "fonts").string());
  platform::UiFontLibrary fonts;

  // Every screen canvas is fitted as the overlay is, shown or not (a panel opened later
  // must fit too).
  const platform::CanvasScaler* main = unearth::ResolutionManager::Instance()->canvasScaler.get();
  ASSERT_TRUE(main);
  for (const auto& obj : g.Scene().Objects()) {
    const auto* scaler = obj->IsDestroyed() ? nullptr : obj->GetComponent<platform::CanvasScaler>();
    if (scaler) {
      EXPECT_EQ(scaler->MatchWidthOrHeight(), main->MatchWidthOrHeight()) << obj->Name() << " is not fitted";
    }
  }

  const std::vector<Seen> seen = Visible(g.Scene());
  ASSERT_FALSE(seen.empty());
  constexpr float kSlack = 1.0f;  // pixels: rounding of the fit
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.path);
    // On the screen.
    EXPECT_GE(s.rect.min.x, -kSlack) << Describe(s.rect);
    EXPECT_GE(s.rect.min.y, -kSlack) << Describe(s.rect);
    EXPECT_LE(s.rect.max.x, W + kSlack) << Describe(s.rect);
    EXPECT_LE(s.rect.max.y, H + kSlack) << Describe(s.rect);
    // The text fits its box (the outline may stand a little out).
    if (s.text) {
      const TextFit f = Fit(*s.text, s.placement, s.pixelsPerUnit, fonts);
      EXPECT_LE(f.overWidth, s.text->outlineWidth + 1.0f) << "'" << s.text->Text() << "' is too wide";
      EXPECT_LE(f.overHeight, s.text->outlineWidth + 1.0f)
          << "'" << s.text->Text() << "' takes " << f.lines << " lines, too tall for its box";
    }
    // A button a player must press is big enough for a finger.
    if (const auto* button = s.object->GetComponent<platform::UiButton>(); button && button->interactable) {
      const float across = std::min(s.rect.max.x - s.rect.min.x, s.rect.max.y - s.rect.min.y) / c.shape.pixelsPerPoint;
      EXPECT_GE(across, 44.0f) << "points across";
    }
  }

  // Clear of one another.
  std::vector<const Seen*> keep;
  for (const char* path : kKeepClear)
    for (const Seen& s : seen)
      if (s.path == path) keep.push_back(&s);
  for (std::size_t i = 0; i < keep.size(); ++i)
    for (std::size_t j = i + 1; j < keep.size(); ++j) {
      if (IsAncestor(keep[i]->object, keep[j]->object) || IsAncestor(keep[j]->object, keep[i]->object)) continue;
      // A canvas over another (the settings panel's dimmed overlay) hides what is under it.
      if (platform::UiLayout::CanvasOf(*keep[i]->object) != platform::UiLayout::CanvasOf(*keep[j]->object)) continue;
      EXPECT_FALSE(Overlap(keep[i]->rect, keep[j]->rect, kSlack))
          << keep[i]->path << " " << Describe(keep[i]->rect) << " overlaps " << keep[j]->path << " "
          << Describe(keep[j]->rect);
    }

  auto* ui = unearth::UiManager::Instance();
  auto find = [&](const std::string& path) -> const Seen* {
    for (const Seen& s : seen)
      if (s.path == path) return &s;
    return nullptr;
  };
  switch (c.screen) {
    case GameScreen::Play: {
      // The aim is on screen and sized like the overlay around it (96 to the counter's 72).
      const Seen* aim = find("AimCanvas/Aim");
      const Seen* counter = find("MainCanvas/CrystalCounter");
      ASSERT_TRUE(aim && counter);
      const float ratio = (aim->rect.max.x - aim->rect.min.x) / (counter->rect.max.y - counter->rect.min.y);
      EXPECT_NEAR(ratio, 96.0f / 72.0f, 0.02f);
      break;
    }
    case GameScreen::SettingsOpen: {
      // Everything of the panel lies on its card.
      const Seen* card = find("SettingsCanvas/SettingPanel/Card");
      ASSERT_TRUE(card);
      for (const char* part : {"SettingsCanvas/SettingPanel/VibrationToggle", "SettingsCanvas/SettingPanel/CloseButton",
                               "SettingsCanvas/SettingPanel/Card/Title"}) {
        const Seen* p = find(part);
        ASSERT_TRUE(p) << part;
        EXPECT_GE(p->rect.min.x, card->rect.min.x - kSlack) << part;
        EXPECT_LE(p->rect.max.x, card->rect.max.x + kSlack) << part;
        EXPECT_GE(p->rect.min.y, card->rect.min.y - kSlack) << part;
        EXPECT_LE(p->rect.max.y, card->rect.max.y + kSlack) << part;
      }
      break;
    }
    case GameScreen::ShopOpen: {
      // Every card, the crystal count and the close button lie on the shop's card; the
      // cards keep clear of one another and of the count and the button.
      const Seen* card = find("ShopCanvas/ShopPanel/Card");
      ASSERT_TRUE(card);
      std::vector<const Seen*> parts;
      for (const char* part : {"ShopCanvas/ShopPanel/CloseButton", "ShopCanvas/ShopPanel/Crystals",
                               "ShopCanvas/ShopPanel/Card/Title"})
        parts.push_back(find(part));
      for (std::size_t i = 0; i < unearth::ShopManager::Instance()->tools.size(); ++i)
        parts.push_back(find("ShopCanvas/ShopPanel/Cards/Card" + std::to_string(i)));
      for (const Seen* p : parts) {
        ASSERT_TRUE(p);
        SCOPED_TRACE(p->path);
        EXPECT_GE(p->rect.min.x, card->rect.min.x - kSlack);
        EXPECT_LE(p->rect.max.x, card->rect.max.x + kSlack);
        EXPECT_GE(p->rect.min.y, card->rect.min.y - kSlack);
        EXPECT_LE(p->rect.max.y, card->rect.max.y + kSlack);
      }
      for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t j = i + 1; j < parts.size(); ++j)
          EXPECT_FALSE(Overlap(parts[i]->rect, parts[j]->rect, kSlack)) << parts[i]->path << " " << parts[j]->path;
      for (std::size_t i = 3; i < parts.size(); ++i)
        for (std::size_t j = i + 1; j < parts.size(); ++j)
          EXPECT_FALSE(Overlap(parts[i]->rect, parts[j]->rect, kSlack)) << parts[i]->path << " " << parts[j]->path;
      // The dialog leaves the stage strip in sight, under its dimming: the player still sees
      // where they are.
      const Seen* strip = find("MainCanvas/StageStrip");
      ASSERT_TRUE(strip);
      EXPECT_FALSE(Overlap(card->rect, strip->rect, kSlack))
          << "the shop " << Describe(card->rect) << " covers the strip " << Describe(strip->rect);
      break;
    }
    case GameScreen::BossPuzzle:
      EXPECT_EQ(find("AimCanvas/Aim"), nullptr) << "the aim has no use over the puzzle";
      break;
    case GameScreen::BossClear: {
      // Every boss name of the game fits the name panel.
      auto* name = ui->bossNameText.get();
      ASSERT_TRUE(name);
      const Seen* shown = find(PathOf(name->Object()));
      ASSERT_TRUE(shown) << "the name is shown";
      std::ifstream in(coretest::RealContent() / "stages" / "catalogue.json");
      const nlohmann::json catalogue = nlohmann::json::parse(in, nullptr, true, true);
      for (const auto& record : catalogue["allStageData"]) {
        name->SetText(record["stageName"].get<std::string>());
        const TextFit f = Fit(*name, shown->placement, shown->pixelsPerUnit, fonts);
        EXPECT_LE(f.overWidth, name->outlineWidth + 1.0f) << name->Text();
        EXPECT_LE(f.overHeight, name->outlineWidth + 1.0f) << name->Text();
      }
      break;
    }
    case GameScreen::FadeToBlack:
    case GameScreen::FadeFromBlack: {
      // The black panel covers the whole screen while it fades.
      const Seen* panel = find("FadeCanvas/BlackPanel");
      ASSERT_TRUE(panel) << "the fade is under way";
      EXPECT_LE(panel->rect.min.x, kSlack);
      EXPECT_LE(panel->rect.min.y, kSlack);
      EXPECT_GE(panel->rect.max.x, W - kSlack);
      EXPECT_GE(panel->rect.max.y, H - kSlack);
      break;
    }
    default:
      break;
  }

  // The white film of a clear covers the whole screen, corners included.
  if (c.screen == GameScreen::ClearShow || c.screen == GameScreen::BossClear) {
    SceneObject* film = ui->worldCanvasFilm.get();
    ASSERT_TRUE(film && film->ActiveInHierarchy());
    platform::Camera* camera = g.Scene().MainCamera();
    ASSERT_TRUE(camera);
    const std::vector<Vec2> quad = ScreenCorners(*film, *camera);
    ASSERT_EQ(quad.size(), 4u);
    for (const Vec2 corner : {Vec2(0.0f, 0.0f), Vec2(W, 0.0f), Vec2(W, H), Vec2(0.0f, H)})
      EXPECT_TRUE(InsideQuad(quad, corner)) << "the film leaves the corner " << corner.x << ", " << corner.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ScreenLayout, ::testing::ValuesIn(AllCases()), [](const auto& row) {
  return std::string(row.param.shape.name) + "_" + NameOf(row.param.screen);
});

}  // namespace

namespace {

// Whether any drawn renderer of the tree casts a shadow.
bool CastsShadows(const SceneObject& o) {
  const auto* r = o.GetComponent<platform::MeshRenderer>();
  if (o.ActiveInHierarchy() && r && r->Enabled() && r->castShadows) return true;
  for (const SceneObject* child : o.Children())
    if (CastsShadows(*child)) return true;
  return false;
}

}  // namespace

// Only what stands in the scene casts shadows: the dig tool and the puzzle pieces hang
// before the camera, and their shadows once fell far off on the ground under nothing seen.
TEST(Shadows, ComeOnlyFromWhatStandsInTheScene) {
  {
    TestGame g;
    ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
    g.Frames(5);
    auto* tool = unearth::DigToolManager::Instance()->nowDigTool.get();
    ASSERT_TRUE(tool);
    EXPECT_FALSE(CastsShadows(*tool));
    auto* soil = unearth::StageManager::Instance()->nowInsted_SoilParent.get();
    ASSERT_TRUE(soil);
    EXPECT_TRUE(CastsShadows(*soil)) << "the block does";
  }
  {
    TestGame g({}, BossContent());
    ASSERT_TRUE(g.RunUntil(GP::ingame));
    auto* stages = unearth::StageManager::Instance();
    ASSERT_EQ(stages->nowSpawnedBossPuzzleObjects.size(), 4u);
    for (const auto& piece : stages->nowSpawnedBossPuzzleObjects) EXPECT_FALSE(CastsShadows(*piece));
    unearth::IngameControllManager::Instance()->bossClearCount = 4;
    ASSERT_TRUE(g.RunUntil(GP::ClearPerformanceComplete));
    EXPECT_TRUE(CastsShadows(*stages->nowSpawnedBossAnswerParent)) << "the assembled object stands on its plinth";
  }
}
