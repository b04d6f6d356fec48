/*
 * Builds content folders for the stage tests on top of coretest::EditedContent. FixtureContent
 * replaces the stage list with the single FixtureRecord, fixes the spawn settings, and copies in
 * the files that the record names.
 */
#include "stages/StageTestGame.h"

#include <nlohmann/json.hpp>

namespace stagetest {

fs::path Fixtures() { return fs::path(UNEARTH_SOURCE_DIR) / "tests" / "stages" / "fixtures"; }

nlohmann::json FixtureRecord() {
  return {{"stageName", "Fixture"},
          {"clearMent", "done"},
          {"smallStageTemplate",
           {"fixtures/object.json", "fixtures/object.json", "fixtures/object.json", "fixtures/object.json",
            "fixtures/boss.json"}},
          {"soilTemplate", {"fixtures/block.json", "fixtures/block.json", "fixtures/block.json", "fixtures/block.json"}}};
}

fs::path FixtureContent(const std::string& name, const std::function<void(nlohmann::json&)>& edit) {
  const fs::path dir = coretest::EditedContent(name, [&](nlohmann::json& scene) {
    auto& stages = coretest::ComponentJson(scene, "StageManager", "StageManager");
    stages["allStageData"] = nlohmann::json::array({FixtureRecord()});
    auto& option = coretest::ComponentJson(scene, "Option", "Option")["stageOption"];
    option["normalRandomSpawnMin"] = {0.15, 0.6, 0.15};
    // Equal minimum and maximum leave the random spawn a single outcome.
    option["normalRandomSpawnMax"] = {0.15, 0.6, 0.15};
    option["foundationAreaSize"] = {0, 0, 0};
    // Runs last so that the caller can override these settings; an empty function is allowed.
    if (edit) edit(scene);
  });
  fs::copy(Fixtures(), dir / "fixtures", fs::copy_options::recursive);
  return dir;
}

}  // namespace stagetest
