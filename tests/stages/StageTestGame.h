// The real game scene on a content folder whose catalogue is the small fixture stage of
// tests/stages/fixtures (a 5x5x5 block, a 2x1x1 buried box, a four-slot boss), so spawn,
// preparation and support run on a block that is quick to build and easy to reason about.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/CoreTestGame.h"

namespace stagetest {

namespace fs = std::filesystem;

inline fs::path Fixtures() { return fs::path(UNEARTH_SOURCE_DIR) / "tests" / "stages" / "fixtures"; }

inline nlohmann::json FixtureRecord() {
  return {{"stageName", "Fixture"},
          {"clearMent", "done"},
          {"smallStageTemplate",
           {"fixtures/object.json", "fixtures/object.json", "fixtures/object.json", "fixtures/object.json",
            "fixtures/boss.json"}},
          {"soilTemplate", {"fixtures/block.json", "fixtures/block.json", "fixtures/block.json", "fixtures/block.json"}}};
}

// The real content with the fixture catalogue inline, the buried object always placed at
// (0.15, 0.6, 0.15) and no margin around it, then `edit` on top.
inline fs::path FixtureContent(const std::string& name,
                               const std::function<void(nlohmann::json&)>& edit = [](nlohmann::json&) {}) {
  const fs::path dir = coretest::EditedContent(name, [&](nlohmann::json& scene) {
    auto& stages = coretest::ComponentJson(scene, "StageManager", "StageManager");
    stages["allStageData"] = nlohmann::json::array({FixtureRecord()});
    auto& option = coretest::ComponentJson(scene, "Option", "Option")["stageOption"];
    option["normalRandomSpawnMin"] = {0.15, 0.6, 0.15};
    option["normalRandomSpawnMax"] = {0.15, 0.6, 0.15};
    option["foundationAreaSize"] = {0, 0, 0};
    edit(scene);
  });
  fs::copy(Fixtures(), dir / "fixtures", fs::copy_options::recursive);
  return dir;
}

}  // namespace stagetest
