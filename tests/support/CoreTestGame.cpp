/*
 * Runs the whole game headless for tests and reads back what it did. EditedContent makes a private
 * copy of the content with a small fixture stage and the caller's changes, and TestGame loads a
 * scene from such a folder with in-memory saves. Tests step it frame by frame, then ask Trace and
 * the methods built on it, which parse the event file written during the run.
 */
#include "core/CoreTestGame.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "core/EventTrace.h"
#include "game/GameSetup.h"
#include "platform/App.h"
#include "platform/PrefsStore.h"
#include "platform/Scene.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"
#include "soil/MyPhysics.h"
#include "stages/StageManager.h"

namespace coretest {

fs::path RealContent() { return fs::path(UNEARTH_SOURCE_DIR) / "content"; }
fs::path Generated() { return fs::path(UNEARTH_BINARY_DIR) / "generated"; }

// The process id keeps test programs that run side by side apart. Within one process all callers
// share this folder, including the one trace file.
fs::path Scratch() {
  const fs::path dir = fs::path(UNEARTH_BINARY_DIR) / "test-home" / ("core-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

void UseFixtureStage(nlohmann::json& scene) {
  const std::string soil = "corefixture/stage/soil.json";
  const std::string object = "corefixture/stage/object.json";
  auto& stages = ComponentJson(scene, "StageManager", "StageManager");
  stages["allStageData"] = nlohmann::json::array({{{"stageName", "Fixture"},
                                                  {"clearMent", "Fixture cleared"},
                                                  {"smallStageTemplate", {object, object, object, object,
                                                                          "corefixture/stage/boss.json"}},
                                                  {"soilTemplate", {soil, soil, soil, soil}}}});
  auto& stageOption = ComponentJson(scene, "Option", "Option")["stageOption"];
  // A narrow range around (0, 1, 0) leaves the random spawn point little room: 0.1 either way on
  // each axis.
  stageOption["normalRandomSpawnMin"] = {-0.1, 0.9, -0.1};
  stageOption["normalRandomSpawnMax"] = {0.1, 1.1, 0.1};
}

// The folder is wiped first, so using a name again destroys the content made under it before. The
// fixture stage goes in ahead of the caller's edit, which can therefore override any part of it.
fs::path EditedContent(const std::string& name, const std::function<void(nlohmann::json&)>& edit) {
  const fs::path dir = Scratch() / "content" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto linkIn = [](const fs::path& from, const fs::path& to) {
    // Hard links cost nothing and, unlike symbolic links, do not lead out of the folder.
    std::error_code ec;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
    // Linking fails across file systems, for one. The failed try may have left some entries
    // behind, so the plain copy must be allowed to overwrite.
    if (ec) fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  };
  // scene.json is left out because it is written below. A hard link shares its data with the
  // source, so writing through one would change the real content.
  for (const auto& e : fs::directory_iterator(RealContent()))
    if (e.path().filename() != "scene.json") linkIn(e.path(), dir / e.path().filename());
  linkIn(fs::path(UNEARTH_SOURCE_DIR) / "tests" / "core" / "fixtures", dir / "corefixture");
  std::ifstream in(RealContent() / "scene.json");
  nlohmann::json scene = nlohmann::json::parse(in, nullptr, true, true);
  UseFixtureStage(scene);
  edit(scene);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // folder is handed out.
  std::ofstream(dir / "scene.json") << scene.dump(2);
  return dir;
}

const fs::path& DefaultContent() {
  // Made on the first call and then shared by the whole process.
  static const fs::path dir = EditedContent("default", [](nlohmann::json&) {});
  return dir;
}

// Looks at top-level objects and their direct children, no deeper, and returns the first match.
// The reference points into the scene, so adding or removing array entries can invalidate it. A
// missing name throws, so a renamed object cannot turn an edit into a silent no-op.
nlohmann::json& SceneObjectJson(nlohmann::json& scene, const std::string& name) {
  for (auto& o : scene["objects"]) {
    if (o.value("name", "") == name) return o;
    if (o.contains("children"))
      for (auto& c : o["children"])
        if (c.value("name", "") == name) return c;
  }
  throw std::runtime_error("no object " + name + " in the scene");
}

nlohmann::json& ComponentJson(nlohmann::json& scene, const std::string& object, const std::string& type) {
  for (auto& c : SceneObjectJson(scene, object)["components"])
    if (c.value("type", "") == type) return c;
  throw std::runtime_error("no " + type + " on " + object);
}

// Members are destroyed in reverse order, so the scene goes before the services, registry and
// content it was built from.
struct TestGame::Parts {
  platform::AppServices app;
  platform::PrefsStore prefs = platform::PrefsStore::OpenMemory();
  platform::ComponentRegistry registry;
  std::unique_ptr<platform::Content> content;
  std::unique_ptr<platform::Scene> scene;
  fs::path tracePath;
};

TestGame::TestGame(const std::map<std::string, int>& saved, fs::path content, platform::Vec2i screen)
    : parts_(std::make_unique<Parts>()) {
  Parts& p = *parts_;
  // Saved values go in before the scene loads, so components find them as they start.
  for (const auto& [k, v] : saved) p.prefs.Set(k, v);
  if (screen.x > 0 && screen.y > 0) p.app.SetScreenSize(screen.x, screen.y);
  p.app.SetQuiet(true);
  p.app.SetPrefs(&p.prefs);
  p.tracePath = Scratch() / "trace.jsonl";
  unearth::EventTrace::Open(p.tracePath.string());
  unearth::EventTrace::Attach(p.app);
  p.app.logSinks.push_back([this](platform::LogLevel, const std::string& m) { logs.push_back(m); });
  p.registry.RegisterPlatformTypes();
  unearth::RegisterGameComponents(p.registry);
  p.content = std::make_unique<platform::Content>(content, Generated(), p.registry);
  p.scene = std::make_unique<platform::Scene>(&p.app);
  // A fixed seed makes the scene's random choices repeat from run to run.
  p.scene->Seed(7);
  unearth::LoadGameScene(*p.scene, *p.content);
}

TestGame::~TestGame() {
  // The scene goes while the trace is still open, so events raised during teardown can still be
  // written.
  parts_->scene.reset();
  unearth::EventTrace::Close();
}

platform::Scene& TestGame::Scene() { return *parts_->scene; }
platform::PrefsStore& TestGame::Prefs() { return parts_->prefs; }
platform::AppServices& TestGame::App() { return parts_->app; }

void TestGame::Frame(float dt) { parts_->scene->RunFrame(dt); }
void TestGame::Frames(int n, float dt) {
  for (int i = 0; i < n; ++i) Frame(dt);
}

// The state is checked before each frame, so no frame runs if it is already right. A state that
// comes and goes within one frame is missed here; RunUntilEntered finds it in the trace.
bool TestGame::RunUntil(unearth::GP gp, int limit) {
  for (int i = 0; i < limit && Gp() != gp; ++i) Frame();
  return Gp() == gp;
}

bool TestGame::RunUntilEntered(const std::string& to, int n, int limit) {
  for (int i = 0; i < limit && EnteredAt(to, n) < 0; ++i) Frame();
  return EnteredAt(to, n) >= 0;
}

// Call this after StartOnTestBlock, which clears the must-dig list and would drop this cube from
// it.
void TestGame::HoldIngame() {
  platform::SceneObject* cube = parts_->scene->CreateObject("undug cube");
  cube->AddComponent<unearth::MyPhysics>();
  unearth::StageManager::Instance()->mustDigSoil.push_back(cube);
}

std::vector<nlohmann::json> TestGame::Trace() const {
  std::vector<nlohmann::json> lines;
  std::ifstream in(parts_->tracePath);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

std::vector<StateChange> TestGame::States() const {
  std::vector<StateChange> out;
  for (const auto& j : Trace())
    if (j["event"] == "state") out.push_back({j["frame"].get<std::uint64_t>(), j["from"], j["to"]});
  return out;
}

std::vector<std::string> TestGame::StateNames() const {
  std::vector<std::string> out;
  for (const auto& s : States()) out.push_back(s.to);
  return out;
}

// n counts from zero and drops only on a matching name: with n = 1 the first entry is passed over
// and the second one's frame is returned. The result is -1 if there are too few.
long long TestGame::EnteredAt(const std::string& to, int n) const {
  for (const auto& s : States())
    if (s.to == to && n-- == 0) return static_cast<long long>(s.frame);
  return -1;
}

std::string TestGame::TraceText() const {
  std::ifstream in(parts_->tracePath);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives the content error that loading raises, or nothing if the scene loads. Other exceptions
// pass through to the test.
std::optional<platform::ContentError> SceneLoadError(const std::string& name,
                                                     const std::function<void(nlohmann::json&)>& edit) {
  const fs::path content = EditedContent(name, edit);
  try {
    TestGame g({}, content);
  } catch (const platform::ContentError& e) {
    return e;
  }
  return std::nullopt;
}

}  // namespace coretest
