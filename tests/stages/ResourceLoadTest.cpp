// The editor command that rebuilds the stored catalogue from the "Stage" folder.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "game/GameSetup.h"
#include "platform/App.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"
#include "stages/ResourceLoad.h"
#include "stages/StageCatalogue.h"
#include "stages/StageManager.h"
#include "stages/StageTestGame.h"

namespace {

namespace fs = std::filesystem;

// A content folder of two fixture stages and an empty stages/ folder for the catalogue.
fs::path TwoStageContent(const std::string& name) {
  const fs::path dir = coretest::Scratch() / "resource-load" / name;
  // Clears what an earlier run left behind. An old stage-03.json or catalogue would otherwise
  // change the counts.
  fs::remove_all(dir);
  fs::create_directories(dir / "Stage");
  fs::create_directories(dir / "stages");
  fs::copy(stagetest::Fixtures(), dir / "fixtures", fs::copy_options::recursive);
  std::ifstream in(stagetest::Fixtures() / "stage.json");
  nlohmann::json stage = nlohmann::json::parse(in);
  // Drops the first two characters of each path and puts the fixtures folder in front, because the
  // stage files are written to Stage/ and no longer lie beside the templates they name. The result
  // reads like fixtures/block.json.
  for (auto& p : stage["components"][0]["p_StageData"]["smallStageTemplate"]) p = "fixtures/" + p.get<std::string>().substr(2);
  for (auto& p : stage["components"][0]["p_StageData"]["soilTemplate"]) p = "fixtures/" + p.get<std::string>().substr(2);
  // Stage B is written first but under the later file name, so the order A, B in the catalogue can
  // only come from sorting by file, not from the order of writing.
  stage["components"][0]["p_StageData"]["stageName"] = "B";
  std::ofstream(dir / "Stage" / "stage-02.json") << stage.dump(1);
  stage["components"][0]["p_StageData"]["stageName"] = "A";
  std::ofstream(dir / "Stage" / "stage-01.json") << stage.dump(1);
  return dir;
}

// What the command needs without a running game. The log sink captures this, so a Tool must stay
// where it was constructed and not be copied or moved.
struct Tool {
  platform::ComponentRegistry registry;
  platform::AppServices app;
  std::vector<std::string> logs;
  Tool() {
    registry.RegisterPlatformTypes();
    unearth::RegisterGameComponents(registry);
    app.SetQuiet(true);
    // Gathers every message so that tests can count them, also while the app is quiet.
    app.logSinks.push_back([this](platform::LogLevel, const std::string& m) { logs.push_back(m); });
  }
  // Builds a new Content for each run, so a second run reads the folder afresh. Returns the
  // command's exit code: 0 when the catalogue was written, 1 when a template was refused.
  int Run(const fs::path& dir) {
    platform::Content content(dir, coretest::Generated(), registry);
    return unearth::RunResourceLoad(content, app);
  }
};

// Reads the file from disk rather than any object in memory. A missing or broken file makes the
// parse throw, which fails the test.
nlohmann::json Catalogue(const fs::path& dir) {
  std::ifstream in(dir / unearth::StageCatalogue::kFile);
  return nlohmann::json::parse(in);
}

TEST(ResourceLoad, TwiceGivesOneEntryPerResourceInFolderOrder) {
  const fs::path dir = TwoStageContent("twice");
  Tool tool;
  ASSERT_EQ(tool.Run(dir), 0);
  // The second run is the point: appending would leave four entries instead of two.
  ASSERT_EQ(tool.Run(dir), 0);
  const auto doc = Catalogue(dir);
  ASSERT_EQ(doc["allStageData"].size(), 2u);
  EXPECT_EQ(doc["allStageData"][0]["stageName"], "A");
  EXPECT_EQ(doc["allStageData"][1]["stageName"], "B");
  EXPECT_EQ(doc["allStageData"][0]["soilTemplate"][0], "fixtures/block.json");
  EXPECT_EQ(std::count(tool.logs.begin(), tool.logs.end(), unearth::StageManager::kResourceLoadedMessage), 2);
}

TEST(ResourceLoad, ATemplateWithoutStageIsRefusedAndTheOldCatalogueKept) {
  const fs::path dir = TwoStageContent("no-stage");
  Tool tool;
  ASSERT_EQ(tool.Run(dir), 0);
  // Valid JSON with a component, but not a Stage, so the refusal concerns the missing component
  // and not the parsing.
  std::ofstream(dir / "Stage" / "stage-03.json") << R"({"name": "Loose", "components": [{"type": "StageDataMaker"}]})";
  // Capture has to start before the run, since the reason is written to stderr.
  testing::internal::CaptureStderr();
  EXPECT_EQ(tool.Run(dir), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Stage/stage-03.json: /components: no Stage component"), std::string::npos) << err;
  // Still the two entries of the first run: a refusal leaves the stored file as it was.
  EXPECT_EQ(Catalogue(dir)["allStageData"].size(), 2u);
}

TEST(ResourceLoad, TheManagersCommandRefillsRatherThanAppends) {
  coretest::TestGame g;
  auto* stages = unearth::StageManager::Instance();
  stages->ResourceLoad();
  stages->ResourceLoad();
  // The manager already holds eight records from loading, so appending would give 24 after two
  // calls.
  EXPECT_EQ(stages->allStageData.size(), 8u);
  EXPECT_EQ(stages->allStageData[1].stageName, "Dunes");
  EXPECT_EQ(std::count(g.logs.begin(), g.logs.end(), unearth::StageManager::kResourceLoadedMessage), 2);
}

// Fails when a file in the Stage folder was changed without running the command again. Both sides
// are compared as parsed JSON, so spacing and key order in the file do not matter.
TEST(ResourceLoad, TheCommittedCatalogueIsWhatTheFolderGives) {
  Tool tool;
  platform::Content content(coretest::RealContent(), coretest::Generated(), tool.registry);
  const auto fromFolder = unearth::StageCatalogue::ToJson(unearth::StageCatalogue::FromFolder(content));
  std::ifstream in(coretest::RealContent() / unearth::StageCatalogue::kFile);
  EXPECT_EQ(nlohmann::json::parse(in), fromFolder);
}

}  // namespace
