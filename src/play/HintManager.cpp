/*
 * Loops a hand and caption animation at the aim until enough cubes are dug, then stores a flag
 * that keeps it hidden. LateTick drives it all: it checks for a normal stage, counts cubes from a
 * baseline, hides the hint during a press, and otherwise advances clock_, from which position,
 * scale and caption follow.
 */
#include "play/HintManager.h"

#include <cmath>

#include "core/EventTrace.h"
#include "core/GP.h"
#include "core/GameProgressionManager.h"
#include "platform/Input.h"
#include "platform/PrefsStore.h"
#include "platform/Scene.h"
#include "platform/content/FieldReader.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiText.h"
#include "play/IngameControllManager.h"
#include "stages/StageManager.h"

namespace unearth {

namespace {
constexpr float kHandAspect = 110.0f / 96.0f;  // ui/hand.svg
}  // namespace

// Defined here because the header only forward-declares PrefsStore, and destroying fallback_ needs
// the full type.
HintManager::HintManager() = default;
HintManager::~HintManager() = default;

void HintManager::Load(FieldReader& r) {
  r.ComponentRef<RectTransform>("hand", hand);
  r.ComponentRef<UiText>("caption", caption);
  r.Opt("dragText", dragText);
  r.Opt("holdText", holdText);
  r.Opt("cubesToLearn", cubesToLearn);
  r.Opt("cycleSeconds", cycleSeconds);
  // With 0, the first playing frame would count as learned before a single dig.
  if (cubesToLearn < 1) cubesToLearn = 1;
  // The negated test also catches NaN; cycleSeconds is a divisor below and must stay positive.
  if (!(cycleSeconds > 0.1f)) cycleSeconds = 0.1f;
}

void HintManager::OnCreate() { Show(false); }

PrefsStore& HintManager::Store() const {
  if (PrefsStore* p = Object().GetScene().App().Prefs()) return *p;
  // Made once and kept, so a flag set here is found by later reads, though only while this object
  // lives.
  if (!fallback_) fallback_ = std::make_unique<PrefsStore>(PrefsStore::OpenMemory());
  return *fallback_;
}

bool HintManager::Learned() const { return Store().Get(kHintLearned, 0) == 1; }

bool HintManager::ShowsHold() const { return std::fmod(clock_, cycleSeconds) >= cycleSeconds * 0.5f; }

void HintManager::Show(bool on) {
  showing_ = on;
  if (RectTransform* h = hand.get()) h->Object().SetActive(on);
  if (UiText* c = caption.get()) c->Object().SetActive(on);
}

void HintManager::LateTick() {
  GameProgressionManager* flow = GameProgressionManager::Instance();
  StageManager* stages = StageManager::Instance();
  IngameControllManager* digs = IngameControllManager::Instance();
  const bool playing = flow && stages && digs && flow->nowGp == GP::ingame &&
                       stages->nowStageType == StageType::normalStage;
  // The stored flag is read only while the hint is hidden; the branch that sets it also hides the
  // hint.
  if (!playing || (!showing_ && Learned())) {
    if (showing_) Show(false);
    return;
  }
  // Taken once, on the first playing frame, so digs add up across stages: a baseline of 100 with
  // 40 to learn ends at 140.
  if (dugAtStart_ < 0) dugAtStart_ = digs->TotalDugCount();
  const int dug = digs->TotalDugCount() - dugAtStart_;
  if (dug >= cubesToLearn) {
    Store().Set(kHintLearned, 1);
    EventTrace::Emit("hint", {{"step", "learned"}, {"cubes", dug}});
    Show(false);
    return;
  }
  if (!announced_) {
    announced_ = true;
    EventTrace::Emit("hint", {{"step", "shown"}});
  }
  // While the finger is down the player is doing it; the hand waits for the release.
  const bool held = GetScene().GetInput().PointerHeld();
  if (held != !showing_) Show(!held);
  if (held) {
    // After a release the cycle starts again with the drag half.
    clock_ = 0.0f;
    return;
  }
  clock_ += GetScene().DeltaTime();

  RectTransform* h = hand.get();
  RectTransform* aim = digs->aim.get();
  if (!h || !aim) return;
  // The hand's fingertip (its pivot) rests just under the aim. First half: it slides
  // across and back, dragging; second half: it presses in and out, holding.
  const float phase = std::fmod(clock_, cycleSeconds) / (cycleSeconds * 0.5f);
  const Vec2 size = aim->RectSize();
  Vec2 offset(0.0f, -size.y * 0.45f);
  float press = 1.0f;
  if (phase < 1.0f) {
    // One full sine over the first half: for an aim 100 wide, x reaches 90 at phase 0.25 and -90
    // at 0.75, and is back at the middle when the hold begins.
    offset.x = std::sin(phase * 6.2831853f) * size.x * 0.9f;
  } else {
    // Scale dips to 0.88 at phase 1.5 and returns to 1 by phase 2, so the loop joins smoothly.
    press = 1.0f - 0.12f * std::sin((phase - 1.0f) * 3.1415927f);
  }
  // As big as the aim, whatever size the aim is drawn at on this screen.
  h->sizeDelta = Vec2(size.x, size.x * kHandAspect);
  h->SetAnchoredPosition(aim->AnchoredPosition() + offset);
  h->Object().SetLocalScale(Vec3(press, press, 1.0f));
  if (UiText* c = caption.get()) c->SetText(phase < 1.0f ? dragText : holdText);
}

}  // namespace unearth
