// The autoplay player of --bot. Each frame it looks at what the game shows (the state,
// the aim, the block and its buried object, the buttons, the boss pieces and slots, the
// main camera) and answers with the pointer sample a player's finger would give: a tap on
// the start button, a held drag that walks the aim over the soil around the buried
// object, a tap on the next-stage button once it has watched the clear show, and on a
// boss stage a press on each piece, a drag over its slot and a release. It only reads the
// game; everything it does goes through the pointer, so it plays by the same rules as a
// person.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "soil/MyPhysics.h"

namespace platform {
class Scene;
class SceneObject;
class UiButton;
}  // namespace platform

namespace unearth {


class AutoPlayer {
 public:
  // Ten times what a stage takes it; the --stages help names this number.
  static constexpr double kDefaultStageBudgetSeconds = 120.0;
  // The same 120 s at the game's 300 frames a second: a run whose scene time creeps (a
  // tiny frame time) still gives up in bounded work.
  static constexpr std::uint64_t kDefaultStageBudgetFrames = 36000;

  struct Settings {
    // Stop once this many stages are cleared and their clear show is over.
    std::optional<int> stages;
    // Scene time one stage may take, from its spawn to its clear, before the bot gives up.
    double stageBudgetSeconds = kDefaultStageBudgetSeconds;
    // Frames the same may take, whatever the frame time.
    std::uint64_t stageBudgetFrames = kDefaultStageBudgetFrames;
  };

  // One cleared stage.
  struct StageReport {
    platform::Vec2i stage{0};
    std::uint64_t frames = 0;  // from the frame the stage began to the frame of its clear
    int cubesDug = 0;
    int crystals = 0;  // the saved count after the clear
  };

  // `out` gets one line per cleared stage (null: silent).
  explicit AutoPlayer(Settings settings, std::FILE* out = nullptr);

  // Called in the input phase of a frame, before anything reads the pointer: the
  // sample for this frame, from the game as the previous frame left it.
  platform::PointerSample NextSample(platform::Scene& scene);

  // The asked number of stages is done: the run may end.
  bool Finished() const { return finished_; }
  // A stage that could not be cleared within its budget: the run must end.
  bool Failed() const { return !failure_.empty(); }
  const std::string& Failure() const { return failure_; }
  const std::vector<StageReport>& Reports() const { return reports_; }

  // "stage (x, y): F frames, C cubes dug, N crystals", as printed.
  static std::string FormatReport(const StageReport& r);

 private:
  enum class Tap { None, Hold, Release };
  enum class Carry { None, Lifting, Moving, Dropped };

  void TrackStage(platform::Scene& scene);
  void PlayNormal(platform::Scene& scene);
  void PlayBoss(platform::Scene& scene);
  // Taps the button bound to the operation where it is drawn; true while a tap is under way.
  bool TapButton(platform::Scene& scene, const char* operation);
  platform::UiButton* FindButton(platform::Scene& scene, const char* operation);
  void Release();
  void Hold(platform::Vec2 at);
  // Where a press may begin without landing on the UI, nearest to `wanted` first.
  std::optional<platform::Vec2> FreePressPoint(platform::Scene& scene, platform::Vec2 wanted) const;
  // Moves `from` toward `to` by no more than a hand's speed over this frame.
  static platform::Vec2 Step(platform::Vec2 from, platform::Vec2 to, float dt, float screenHeight);

  Settings settings_;
  std::FILE* out_;
  platform::PointerSample sample_;
  bool wasHeld_ = false;

  // The stage being played.
  bool open_ = false;
  bool reported_ = false;
  platform::Vec2i stage_{0};
  std::uint64_t stageStartFrame_ = 0;
  double stageStartTime_ = 0.0;
  int stageStartDug_ = 0;
  double idleSince_ = 0.0;  // scene time the bot last saw a stage begin or end
  std::uint64_t idleSinceFrame_ = 0;
  int cleared_ = 0;

  // Taps.
  Tap tap_ = Tap::None;
  int tapFrames_ = 0;
  double tapSince_ = 0.0;
  double tapCooldownUntil_ = 0.0;
  platform::Vec2 tapAt_{0.0f};

  // Digging: where the press began and where the aim stood then.
  bool pressing_ = false;
  platform::Vec2 pressPointer_{0.0f};
  platform::Vec2 pressAim_{0.0f};
  platform::Ref<platform::SceneObject> target_;
  double targetSince_ = 0.0;
  std::unordered_map<const platform::SceneObject*, double> restUntil_;  // targets given up on for a while
  // Each foundation cube's soil record (the cube is looked at every frame).
  SoilRecordCache foundation_;
  float sweepAngle_ = 0.0f;

  // The boss puzzle.
  Carry carry_ = Carry::None;
  int carryFrames_ = 0;
  int overSlotFrames_ = 0;
  std::size_t nextPiece_ = 0;

  std::vector<StageReport> reports_;
  bool finished_ = false;
  std::string failure_;
  std::unordered_map<std::string, platform::Ref<platform::UiButton>> buttons_;
};

}  // namespace unearth
