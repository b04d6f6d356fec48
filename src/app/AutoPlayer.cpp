#include "app/AutoPlayer.h"

#include <cmath>
#include <limits>

#include "core/DataController.h"
#include "core/GameProgressionManager.h"
#include "core/IngameManagerOption.h"
#include "core/Layers.h"
#include "play/IngameControllManager.h"
#include "platform/App.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiInput.h"
#include "soil/MyPhysics.h"
#include "stages/StageManager.h"

namespace unearth {

using platform::Vec2;
using platform::Vec3;

namespace {

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", s);
  return text;
}

// A quick swipe crosses the screen's height in about half a second.
constexpr float kHandSpeedScreensPerSecond = 2.0f;
// How long the bot works at one spot of the foundation before it tries another, and
// how long it leaves that spot alone.
constexpr double kTargetPatienceSeconds = 1.5;
constexpr double kTargetRestSeconds = 3.0;
// A finger circles the spot it digs at, so the dig takes the soil around it too.
constexpr float kSweepTurnsPerSecond = 1.5f;
constexpr float kSweepCubes = 0.7f;  // radius, in cube widths on screen
// A tap holds the button this long (two frames at least, so the game sees the press),
// and the next tap waits this long for the game to answer the last.
constexpr double kTapHoldSeconds = 0.06;
constexpr double kTapCooldownSeconds = 0.3;
// How long the bot watches a clear before it presses NEXT: a normal stage's show takes 2 s,
// a boss's is all there at once and would be gone in a blink.
constexpr double kWatchShowSeconds = 2.5;
// A lifted piece is carried for at most this long before it is let go anyway.
constexpr int kCarryMaxFrames = 600;
constexpr float kTwoPi = 6.28318530718f;

bool InsideScreen(Vec2 p, Vec2 size) { return p.x >= 0.0f && p.y >= 0.0f && p.x <= size.x - 1.0f && p.y <= size.y - 1.0f; }

// The middle of what can be hit of an object: its collider's box, else its pivot.
Vec3 HitCentre(const platform::SceneObject& o) {
  if (const auto* c = o.GetComponent<platform::BoxCollider>()) return c->WorldBounds().Center();
  return o.Position();
}

bool IsBroken(const platform::SceneObject& o) {
  const MyPhysics* m = o.GetComponent<MyPhysics>();
  return m && m->isBroken;
}

}  // namespace

AutoPlayer::AutoPlayer(Settings settings, std::FILE* out) : settings_(settings), out_(out) {}

std::string AutoPlayer::FormatReport(const StageReport& r) {
  return "stage (" + std::to_string(r.stage.x) + ", " + std::to_string(r.stage.y) + "): " + std::to_string(r.frames) +
         " frames, " + std::to_string(r.cubesDug) + " cubes dug, " + std::to_string(r.crystals) + " crystals";
}

void AutoPlayer::Release() { sample_.held = false; }

void AutoPlayer::Hold(Vec2 at) {
  sample_.held = true;
  sample_.position = at;
}

Vec2 AutoPlayer::Step(Vec2 from, Vec2 to, float dt, float screenHeight) {
  const float reach = kHandSpeedScreensPerSecond * screenHeight * dt;
  const Vec2 d = to - from;
  const float len = glm::length(d);
  if (len <= reach || len <= 0.0f) return to;
  return from + d * (reach / len);
}

platform::PointerSample AutoPlayer::NextSample(platform::Scene& scene) {
  wasHeld_ = sample_.held;
  if (finished_ || Failed()) {
    Release();
    return sample_;
  }
  TrackStage(scene);
  if (finished_ || Failed()) {
    Release();
    pressing_ = false;
    return sample_;
  }

  // A tap under way is finished whatever the state, so no press is left hanging.
  if (tap_ != Tap::None) {
    TapButton(scene, nullptr);
    return sample_;
  }

  GameProgressionManager* flow = GameProgressionManager::Instance();
  StageManager* stages = StageManager::Instance();
  const GP state = flow ? flow->nowGp : GP::none;
  if (state != GP::ingame) {
    pressing_ = false;
    carry_ = Carry::None;
  }
  switch (state) {
    case GP::SpawnPerformanceComplete:
      // The start button is shown only where a big stage begins; later stages go on alone.
      if (!TapButton(scene, "OnClickedGoInGameButton")) Release();
      break;
    case GP::ingame:
      if (stages && stages->nowStageType == StageType::bossStage)
        PlayBoss(scene);
      else if (stages && stages->nowStageType == StageType::normalStage)
        PlayNormal(scene);
      else
        Release();
      break;
    case GP::ClearPerformancing:
    case GP::ClearPerformanceComplete:
      if (settings_.stages && cleared_ >= *settings_.stages) {
        Release();
      } else if (scene.Time() - idleSince_ < kWatchShowSeconds) {
        Release();  // a player watches the show before going on
      } else if (!TapButton(scene, "OnClickedGoInitializeButton")) {
        Release();
      }
      break;
    default:
      Release();
      break;
  }
  return sample_;
}

void AutoPlayer::TrackStage(platform::Scene& scene) {
  GameProgressionManager* flow = GameProgressionManager::Instance();
  const GP state = flow ? flow->nowGp : GP::none;
  const double now = scene.Time();
  // The pointer is read before this frame runs: what is seen is the last frame's end.
  const std::uint64_t seenFrame = scene.FrameCount() > 0 ? scene.FrameCount() - 1 : 0;
  const IngameControllManager* controller = IngameControllManager::Instance();
  const int dug = controller ? controller->TotalDugCount() : 0;

  const bool playing = state == GP::main || state == GP::SpawnPerformancing ||
                       state == GP::SpawnPerformanceComplete || state == GP::ingame;
  const bool cleared = state == GP::Clear || state == GP::ClearPerformancing || state == GP::ClearPerformanceComplete;

  if (playing && (!open_ || reported_)) {
    open_ = true;
    reported_ = false;
    const DataController* data = DataController::Instance();
    stage_ = data ? data->RecentStageV2i() : platform::Vec2i(0);
    stageStartFrame_ = seenFrame;
    stageStartTime_ = now;
    stageStartDug_ = dug;
    target_.reset();
    restUntil_.clear();
    carry_ = Carry::None;
    nextPiece_ = 0;
  }
  if (open_ && !reported_ && cleared) {
    reported_ = true;
    idleSince_ = now;
    idleSinceFrame_ = seenFrame;
    const DataController* data = DataController::Instance();
    StageReport r;
    r.stage = stage_;
    r.frames = seenFrame - stageStartFrame_ + 1;
    r.cubesDug = dug - stageStartDug_;
    r.crystals = data ? data->Diamond_Local() : 0;
    reports_.push_back(r);
    ++cleared_;
    if (out_) {
      std::fprintf(out_, "%s\n", FormatReport(r).c_str());
      std::fflush(out_);
    }
  }
  if (settings_.stages && cleared_ >= *settings_.stages && state == GP::ClearPerformanceComplete) {
    finished_ = true;
    return;
  }

  const double budget = settings_.stageBudgetSeconds;
  const std::uint64_t frameBudget = settings_.stageBudgetFrames;
  if (open_ && !reported_ && (now - stageStartTime_ > budget || seenFrame - stageStartFrame_ >= frameBudget)) {
    failure_ = "stage (" + std::to_string(stage_.x) + ", " + std::to_string(stage_.y) + ") was not cleared within " +
               std::to_string(seenFrame - stageStartFrame_ + 1) + " frames (" + Seconds(now - stageStartTime_) +
               " s of play; the limit is " + std::to_string(static_cast<int>(budget)) + " s or " +
               std::to_string(frameBudget) + " frames); still in state " + GpName(state);
  } else if ((!open_ || reported_) && (now - idleSince_ > budget || seenFrame - idleSinceFrame_ >= frameBudget)) {
    failure_ = std::string("no stage began within ") + std::to_string(static_cast<int>(budget)) + " s or " +
               std::to_string(frameBudget) + " frames of play; still in state " + GpName(state);
  }
}

platform::UiButton* AutoPlayer::FindButton(platform::Scene& scene, const char* operation) {
  auto& cached = buttons_[operation];
  if (platform::UiButton* b = cached.get()) return b;
  const std::string suffix = std::string(".") + operation;
  for (const auto& o : scene.Objects()) {
    if (o->IsDestroyed()) continue;
    auto* b = o->GetComponent<platform::UiButton>();
    if (!b) continue;
    const std::string& name = b->operationName;
    const bool match = name == operation ||
                       (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0);
    if (match) {
      cached = platform::Ref<platform::UiButton>(b);
      return b;
    }
  }
  return nullptr;
}

bool AutoPlayer::TapButton(platform::Scene& scene, const char* operation) {
  switch (tap_) {
    case Tap::None: {
      if (scene.Time() < tapCooldownUntil_) return false;
      platform::UiButton* button = FindButton(scene, operation);
      if (!button) return false;
      const auto* rect = button->Object().GetComponent<platform::RectTransform>();
      if (!rect) return false;
      const Vec3 c = rect->ScreenRect().Center();
      const Vec2 at(c.x, c.y);
      // Only a button that is drawn, usable and on top where the finger lands.
      if (platform::UiButtonAt(scene, at) != button) return false;
      if (wasHeld_) {
        Release();  // a new press needs the finger lifted first
        return true;
      }
      tapAt_ = at;
      Hold(at);
      tap_ = Tap::Hold;
      tapFrames_ = 1;
      tapSince_ = scene.Time();
      return true;
    }
    case Tap::Hold:
      Hold(tapAt_);
      if (++tapFrames_ >= 2 && scene.Time() - tapSince_ >= kTapHoldSeconds) tap_ = Tap::Release;
      return true;
    case Tap::Release:
      sample_.position = tapAt_;
      Release();
      tap_ = Tap::None;
      tapCooldownUntil_ = scene.Time() + kTapCooldownSeconds;
      return true;
  }
  return false;
}

std::optional<Vec2> AutoPlayer::FreePressPoint(platform::Scene& scene, Vec2 wanted) const {
  const Vec2 size(static_cast<float>(scene.App().ScreenWidth()), static_cast<float>(scene.App().ScreenHeight()));
  auto free = [&](Vec2 p) { return InsideScreen(p, size) && !platform::UiHitAt(scene, p).object; };
  if (free(wanted)) return wanted;
  // Rings around the wanted point, nearest first.
  const float step = std::fmax(8.0f, size.y / 20.0f);
  for (int ring = 1; ring <= 20; ++ring) {
    for (int k = 0; k < 8 * ring; ++k) {
      const float a = kTwoPi * static_cast<float>(k) / static_cast<float>(8 * ring);
      const Vec2 p = wanted + Vec2(std::cos(a), std::sin(a)) * (step * static_cast<float>(ring));
      if (free(p)) return p;
    }
  }
  return std::nullopt;
}

void AutoPlayer::PlayNormal(platform::Scene& scene) {
  IngameControllManager* controller = IngameControllManager::Instance();
  StageManager* stages = StageManager::Instance();
  platform::Camera* camera = scene.MainCamera();
  platform::RectTransform* aimRect = controller ? controller->aim.get() : nullptr;
  if (!controller || !stages || !camera || !aimRect) {
    pressing_ = false;
    Release();
    return;
  }
  const float dt = scene.DeltaTime();
  const double now = scene.Time();
  const Vec2 size(static_cast<float>(scene.App().ScreenWidth()), static_cast<float>(scene.App().ScreenHeight()));
  const IngameManagerOption& option = controller->IngameOption();
  const float margin = option.aimControllMargin;
  const Vec3 eye = camera->Object().Position();
  const Vec2 aim = aimRect->AnchoredPosition();
  const platform::Camera::ScreenProjection toScreen = camera->Projection();

  // Where to dig: the foundation cube still standing that is nearest the eye, so the
  // line of sight to it runs through soil and never through the buried object.
  auto usable = [&](const platform::SceneObject* o, bool broken, float& distance, Vec2& screen) {
    if (!o || !o->ActiveInHierarchy() || o->Layer() != Layers::SOIL_LAYER || broken) return false;
    const Vec3 at = o->Position();
    const Vec3 s = toScreen(at);
    if (!(s.z > 0.0f)) return false;
    if (!(s.x > margin && s.x < size.x - margin && s.y > margin && s.y < size.y - margin)) return false;
    distance = glm::length(at - eye);
    screen = Vec2(s.x, s.y);
    return true;
  };
  auto usableObject = [&](const platform::SceneObject* o, float& distance, Vec2& screen) {
    return o && usable(o, IsBroken(*o), distance, screen);
  };
  platform::SceneObject* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  Vec2 bestScreen(0.0f);
  const auto& foundation = stages->mustDigSoil;
  foundation_.Resize(foundation.size());
  for (std::size_t i = 0; i < foundation.size(); ++i) {
    platform::SceneObject* o = foundation[i].get();
    if (!o) continue;
    const MyPhysics* physics = foundation_.At(i, o);
    float d = 0.0f;
    Vec2 s(0.0f);
    if (!usable(o, physics && physics->isBroken, d, s)) continue;
    if (auto it = restUntil_.find(o); it != restUntil_.end() && it->second > now) continue;
    if (d < bestDistance) {
      best = o;
      bestDistance = d;
      bestScreen = s;
    }
  }
  float currentDistance = 0.0f;
  Vec2 currentScreen(0.0f);
  const bool keep = usableObject(target_.get(), currentDistance, currentScreen) &&
                    !(best && bestDistance < currentDistance - stages->soilCubeDistance);
  if (keep && now - targetSince_ > kTargetPatienceSeconds) {
    // Worked here long enough without getting through: leave this spot for a while.
    restUntil_[target_.get()] = now + kTargetRestSeconds;
    target_.reset();
  } else if (!keep) {
    target_ = platform::Ref<platform::SceneObject>(best);
    targetSince_ = now;
  }

  Vec2 wanted = aim;
  float cubeOnScreen = 0.0f;
  if (platform::SceneObject* t = target_.get()) {
    usableObject(t, currentDistance, currentScreen);
    wanted = currentScreen;
    const Vec3 side = toScreen(t->Position() + camera->Object().Right() * stages->soilCubeDistance);
    cubeOnScreen = glm::length(Vec2(side.x, side.y) - currentScreen);
  } else if (platform::SceneObject* unit = stages->nowSpawnedNormalStageUnit.get()) {
    const Vec3 s = toScreen(unit->Position());
    if (s.z > 0.0f) wanted = Vec2(s.x, s.y);
  }
  sweepAngle_ = std::fmod(sweepAngle_ + kTwoPi * kSweepTurnsPerSecond * dt, kTwoPi);
  wanted += Vec2(std::cos(sweepAngle_), std::sin(sweepAngle_)) * (cubeOnScreen * kSweepCubes);
  // Strictly inside the margins, or the game leaves the aim where it is.
  const float inset = margin + 2.0f;
  if (size.x > 2.0f * inset && size.y > 2.0f * inset) {
    wanted.x = std::fmin(std::fmax(wanted.x, inset), size.x - inset);
    wanted.y = std::fmin(std::fmax(wanted.y, inset), size.y - inset);
  }
  const Vec2 next = Step(aim, wanted, dt, size.y);

  if (!pressing_) {
    if (wasHeld_) {
      Release();  // lift the finger for a frame: the next press is a new one
      return;
    }
    const std::optional<Vec2> start = FreePressPoint(scene, aim);
    if (!start) {
      Release();
      return;
    }
    pressing_ = true;
    pressPointer_ = *start;
    pressAim_ = aim;
    Hold(*start);
    return;
  }
  // Once the game tracks the press, its own anchors are the truth.
  if (controller->mouseFirstClickSetting) {
    pressPointer_ = Vec2(controller->mouseStartPos.x, controller->mouseStartPos.y);
    pressAim_ = Vec2(controller->aimStartPos.x, controller->aimStartPos.y);
  }
  const float sensitivity = option.mouseSensitivity;
  Vec2 pointer = pressPointer_;
  if (std::fabs(sensitivity) > 1e-6f) pointer += (next - pressAim_) / sensitivity;
  if (!InsideScreen(pointer, size)) {
    // The finger would leave the screen: lift it and start a new press nearer the aim.
    pressing_ = false;
    Release();
    return;
  }
  Hold(pointer);
}

void AutoPlayer::PlayBoss(platform::Scene& scene) {
  IngameControllManager* controller = IngameControllManager::Instance();
  StageManager* stages = StageManager::Instance();
  platform::Camera* camera = scene.MainCamera();
  if (!controller || !stages || !camera) {
    Release();
    return;
  }
  const float dt = scene.DeltaTime();
  const Vec2 size(static_cast<float>(scene.App().ScreenWidth()), static_cast<float>(scene.App().ScreenHeight()));
  const auto& pieces = stages->nowSpawnedBossPuzzleObjects;
  const auto& slots = stages->nowSpawnedBossAnswerObjects;
  auto onScreen = [&](const platform::SceneObject& o, Vec2& at) {
    const Vec3 s = camera->WorldToScreenPoint(HitCentre(o));
    at = Vec2(s.x, s.y);
    return s.z > 0.0f && InsideScreen(at, size);
  };

  switch (carry_) {
    case Carry::None: {
      if (controller->isPerformancing || wasHeld_) {
        Release();  // a piece is flying, or the finger must lift before a new press
        return;
      }
      for (std::size_t k = 0; k < pieces.size(); ++k) {
        const std::size_t i = (nextPiece_ + k) % pieces.size();
        const platform::SceneObject* piece = pieces[i].get();
        if (!piece || !piece->ActiveInHierarchy() || piece->Layer() != Layers::PUZZLE_LAYER) continue;
        Vec2 at(0.0f);
        if (!onScreen(*piece, at) || platform::UiHitAt(scene, at).object) continue;
        nextPiece_ = i;
        Hold(at);
        carry_ = Carry::Lifting;
        carryFrames_ = 0;
        return;
      }
      Release();
      return;
    }
    case Carry::Lifting:
      if (!controller->controllPartSeletedComplete || !controller->selectedPart) {
        if (++carryFrames_ > 3) {
          // Nothing came up under the finger: try the next piece.
          Release();
          carry_ = Carry::None;
          ++nextPiece_;
        } else {
          Hold(sample_.position);
        }
        return;
      }
      carry_ = Carry::Moving;
      carryFrames_ = 0;
      overSlotFrames_ = 0;
      [[fallthrough]];
    case Carry::Moving: {
      if (!controller->controllPartSeletedComplete) {
        carry_ = Carry::None;
        Release();
        return;
      }
      const auto index = static_cast<std::size_t>(controller->selectedPartIndex);
      const platform::SceneObject* slot = index < slots.size() ? slots[index].get() : nullptr;
      Vec2 slotAt(0.0f);
      if (!slot || !onScreen(*slot, slotAt) || ++carryFrames_ > kCarryMaxFrames) {
        carry_ = Carry::Dropped;
        Release();
        return;
      }
      const bool there = glm::length(sample_.position - slotAt) < 0.5f;
      // The piece covers its slot once the game names something under the finger there.
      if (there && controller->targetPart) {
        if (++overSlotFrames_ >= 2) {
          carry_ = Carry::Dropped;
          Release();
          return;
        }
      } else {
        overSlotFrames_ = 0;
      }
      Hold(Step(sample_.position, slotAt, dt, size.y));
      return;
    }
    case Carry::Dropped:
      Release();
      if (!controller->isPerformancing && !controller->controllPartSeletedComplete) {
        carry_ = Carry::None;
        ++nextPiece_;
      }
      return;
  }
}

}  // namespace unearth
