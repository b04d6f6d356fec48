// A headless game for the core tests: the real scene from a content folder, an
// in-memory save, fixed frame time, seeded random numbers, and the event trace read
// back as a list of state changes. The bodies are in tests/support/CoreTestGame.cpp,
// compiled once for every suite.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/GP.h"
#include "core/GameProgressionManager.h"
#include "platform/App.h"
#include "platform/PrefsStore.h"
#include "platform/Scene.h"
#include "platform/Math.h"
#include "platform/content/ContentError.h"
#include "soil/MyPhysics.h"
#include "stages/StageManager.h"

namespace platform {
class AppServices;
class PrefsStore;
class Scene;
}  // namespace platform

namespace coretest {

namespace fs = std::filesystem;

inline constexpr float kDt = 1.0f / 60.0f;

fs::path RealContent();
fs::path Generated();

// A scratch folder of this test process: ctest runs tests side by side.
fs::path Scratch();

// The game's own catalogue is large (thousands of cubes a stage); the core tests play a
// one-record catalogue of a 7 x 7 x 7 block (tests/core/fixtures/stage), buried at the
// block's middle.
void UseFixtureStage(nlohmann::json& scene);

// A content folder whose scene.json is the real one with the fixture stage, changed by
// `edit`; every other entry of the real content folder is linked or copied in, so the
// scene's references still resolve.
fs::path EditedContent(const std::string& name, const std::function<void(nlohmann::json&)>& edit);

// The scene as the game has it, with the fixture stage; made once per test process.
const fs::path& DefaultContent();

// The scene.json object named `name` among the top-level objects or their children.
nlohmann::json& SceneObjectJson(nlohmann::json& scene, const std::string& name);
// First component of that type on the named object.
nlohmann::json& ComponentJson(nlohmann::json& scene, const std::string& object, const std::string& type);

struct StateChange {
  std::uint64_t frame;
  std::string from, to;
};

class TestGame {
 public:
  // `saved` is written to the store before the scene loads.
  // `screen`: the drawable size the scene loads on (0 x 0: the app's default, 720 x 1280).
  explicit TestGame(const std::map<std::string, int>& saved = {}, fs::path content = DefaultContent(),
                    platform::Vec2i screen = platform::Vec2i(0));
  ~TestGame();
  TestGame(const TestGame&) = delete;
  TestGame& operator=(const TestGame&) = delete;

  platform::Scene& Scene();
  platform::PrefsStore& Prefs();
  platform::AppServices& App();
  unearth::GameProgressionManager& Flow() { return *unearth::GameProgressionManager::Instance(); }
  unearth::GP Gp() { return Flow().nowGp; }

  void Frame(float dt = kDt);
  void Frames(int n, float dt = kDt);
  // Runs frames until the state is `gp` (at most `limit`); false if it never came.
  bool RunUntil(unearth::GP gp, int limit = 2000);
  // Runs frames until `to` has been entered `n` + 1 times; states that last no whole
  // frame (initialize) are seen only this way.
  bool RunUntilEntered(const std::string& to, int n = 0, int limit = 2000);

  // Gives the current stage one must-dig cube that nobody digs, so play lasts until the
  // test asks for the clear (a stage without must-dig cubes counts as cleared at once).
  void HoldIngame();

  // Every trace line so far, parsed (callers include <nlohmann/json.hpp>).
  std::vector<nlohmann::json> Trace() const;
  std::vector<StateChange> States() const;
  std::vector<std::string> StateNames() const;
  // The frame at which `to` was entered for the n-th time (0-based); -1 when it was not.
  long long EnteredAt(const std::string& to, int n = 0) const;
  std::string TraceText() const;

  std::vector<std::string> logs;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Loads the real scene changed by `edit` (a folder `name` of its own); the content error
// the game stops with, or none.
std::optional<platform::ContentError> SceneLoadError(const std::string& name,
                                                     const std::function<void(nlohmann::json&)>& edit);

inline bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace coretest
