// A headless game for the core tests: the real scene from a content folder, an
// in-memory save, fixed frame time, seeded random numbers, and the event trace read
// back as a list of state changes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/EventTrace.h"
#include "core/GP.h"
#include "core/GameProgressionManager.h"
#include "game/GameSetup.h"
#include "platform/App.h"
#include "platform/PrefsStore.h"
#include "platform/Scene.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"
#include "platform/content/ContentError.h"
#include "soil/MyPhysics.h"
#include "stages/StageManager.h"

namespace coretest {

namespace fs = std::filesystem;

inline constexpr float kDt = 1.0f / 60.0f;

inline fs::path RealContent() { return fs::path(UNEARTH_SOURCE_DIR) / "content"; }
inline fs::path Generated() { return fs::path(UNEARTH_BINARY_DIR) / "generated"; }

// A scratch folder of this test process: ctest runs tests side by side.
inline fs::path Scratch() {
  const fs::path dir = fs::path(UNEARTH_BINARY_DIR) / "test-home" / ("core-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

nlohmann::json& ComponentJson(nlohmann::json& scene, const std::string& object, const std::string& type);

// The game's own catalogue is large (thousands of cubes a stage); the core tests play a
// one-record catalogue of a 7 x 7 x 7 block (tests/core/fixtures/stage), buried at the
// block's middle.
inline void UseFixtureStage(nlohmann::json& scene) {
  const std::string soil = "corefixture/stage/soil.json";
  const std::string object = "corefixture/stage/object.json";
  auto& stages = ComponentJson(scene, "StageManager", "StageManager");
  stages["allStageData"] = nlohmann::json::array({{{"stageName", "Fixture"},
                                                  {"clearMent", "Fixture cleared"},
                                                  {"smallStageTemplate", {object, object, object, object,
                                                                          "corefixture/stage/boss.json"}},
                                                  {"soilTemplate", {soil, soil, soil, soil}}}});
  auto& stageOption = ComponentJson(scene, "Option", "Option")["stageOption"];
  stageOption["normalRandomSpawnMin"] = {-0.1, 0.9, -0.1};
  stageOption["normalRandomSpawnMax"] = {0.1, 1.1, 0.1};
}

// A content folder whose scene.json is the real one with the fixture stage, changed by
// `edit`; every other entry of the real content folder is linked or copied in, so the
// scene's references still resolve.
inline fs::path EditedContent(const std::string& name, const std::function<void(nlohmann::json&)>& edit) {
  const fs::path dir = Scratch() / "content" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto linkIn = [](const fs::path& from, const fs::path& to) {
    // Hard links cost nothing and, unlike symbolic links, do not lead out of the folder.
    std::error_code ec;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
    if (ec) fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  };
  for (const auto& e : fs::directory_iterator(RealContent()))
    if (e.path().filename() != "scene.json") linkIn(e.path(), dir / e.path().filename());
  linkIn(fs::path(UNEARTH_SOURCE_DIR) / "tests" / "core" / "fixtures", dir / "corefixture");
  std::ifstream in(RealContent() / "scene.json");
  nlohmann::json scene = nlohmann::json::parse(in, nullptr, true, true);
  UseFixtureStage(scene);
  edit(scene);
  std::ofstream(dir / "scene.json") << scene.dump(2);
  return dir;
}

// The scene as the game has it, with the fixture stage; made once per test process.
inline const fs::path& DefaultContent() {
  static const fs::path dir = EditedContent("default", [](nlohmann::json&) {});
  return dir;
}

// The scene.json object named `name` among the top-level objects or their children.
inline nlohmann::json& SceneObjectJson(nlohmann::json& scene, const std::string& name) {
  for (auto& o : scene["objects"]) {
    if (o.value("name", "") == name) return o;
    if (o.contains("children"))
      for (auto& c : o["children"])
        if (c.value("name", "") == name) return c;
  }
  throw std::runtime_error("no object " + name + " in the scene");
}

// First component of that type on the named object.
inline nlohmann::json& ComponentJson(nlohmann::json& scene, const std::string& object, const std::string& type) {
  for (auto& c : SceneObjectJson(scene, object)["components"])
    if (c.value("type", "") == type) return c;
  throw std::runtime_error("no " + type + " on " + object);
}

struct StateChange {
  std::uint64_t frame;
  std::string from, to;
};

class TestGame {
 public:
  // `saved` is written to the store before the scene loads.
  // `screen`: the drawable size the scene loads on (0 x 0: the app's default, 720 x 1280).
  explicit TestGame(const std::map<std::string, int>& saved = {}, fs::path content = DefaultContent(),
                    platform::Vec2i screen = platform::Vec2i(0))
      : prefs_(platform::PrefsStore::OpenMemory()) {
    for (const auto& [k, v] : saved) prefs_.Set(k, v);
    if (screen.x > 0 && screen.y > 0) app_.SetScreenSize(screen.x, screen.y);
    app_.SetQuiet(true);
    app_.SetPrefs(&prefs_);
    tracePath_ = Scratch() / "trace.jsonl";
    unearth::EventTrace::Open(tracePath_.string());
    unearth::EventTrace::Attach(app_);
    app_.logSinks.push_back([this](platform::LogLevel, const std::string& m) { logs.push_back(m); });
    registry_.RegisterPlatformTypes();
    unearth::RegisterGameComponents(registry_);
    content_ = std::make_unique<platform::Content>(content, Generated(), registry_);
    scene_ = std::make_unique<platform::Scene>(&app_);
    scene_->Seed(7);
    unearth::LoadGameScene(*scene_, *content_);
  }
  ~TestGame() {
    scene_.reset();
    unearth::EventTrace::Close();
  }

  platform::Scene& Scene() { return *scene_; }
  platform::PrefsStore& Prefs() { return prefs_; }
  platform::AppServices& App() { return app_; }
  unearth::GameProgressionManager& Flow() { return *unearth::GameProgressionManager::Instance(); }
  unearth::GP Gp() { return Flow().nowGp; }

  void Frame(float dt = kDt) { scene_->RunFrame(dt); }
  void Frames(int n, float dt = kDt) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }
  // Runs frames until the state is `gp` (at most `limit`); false if it never came.
  bool RunUntil(unearth::GP gp, int limit = 2000) {
    for (int i = 0; i < limit && Gp() != gp; ++i) Frame();
    return Gp() == gp;
  }

  // Runs frames until `to` has been entered `n` + 1 times; states that last no whole
  // frame (initialize) are seen only this way.
  bool RunUntilEntered(const std::string& to, int n = 0, int limit = 2000) {
    for (int i = 0; i < limit && EnteredAt(to, n) < 0; ++i) Frame();
    return EnteredAt(to, n) >= 0;
  }

  // Gives the current stage one must-dig cube that nobody digs, so play lasts until the
  // test asks for the clear (a stage without must-dig cubes counts as cleared at once).
  void HoldIngame() {
    platform::SceneObject* cube = scene_->CreateObject("undug cube");
    cube->AddComponent<unearth::MyPhysics>();
    unearth::StageManager::Instance()->mustDigSoil.push_back(cube);
  }

  // Every trace line so far, parsed.
  std::vector<nlohmann::json> Trace() const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(tracePath_);
    std::string line;
    while (std::getline(in, line))
      if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }
  std::vector<StateChange> States() const {
    std::vector<StateChange> out;
    for (const auto& j : Trace())
      if (j["event"] == "state") out.push_back({j["frame"].get<std::uint64_t>(), j["from"], j["to"]});
    return out;
  }
  std::vector<std::string> StateNames() const {
    std::vector<std::string> out;
    for (const auto& s : States()) out.push_back(s.to);
    return out;
  }
  // The frame at which `to` was entered for the n-th time (0-based); -1 when it was not.
  long long EnteredAt(const std::string& to, int n = 0) const {
    for (const auto& s : States())
      if (s.to == to && n-- == 0) return static_cast<long long>(s.frame);
    return -1;
  }
  std::string TraceText() const {
    std::ifstream in(tracePath_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::vector<std::string> logs;

 private:
  platform::AppServices app_;
  platform::PrefsStore prefs_;
  platform::ComponentRegistry registry_;
  std::unique_ptr<platform::Content> content_;
  std::unique_ptr<platform::Scene> scene_;
  fs::path tracePath_;
};

// Loads the real scene changed by `edit` (a folder `name` of its own); the content error
// the game stops with, or none.
inline std::optional<platform::ContentError> SceneLoadError(const std::string& name,
                                                            const std::function<void(nlohmann::json&)>& edit) {
  const fs::path content = EditedContent(name, edit);
  try {
    TestGame g({}, content);
  } catch (const platform::ContentError& e) {
    return e;
  }
  return std::nullopt;
}

inline bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace coretest
