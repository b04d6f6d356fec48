// Stage content that cannot be played is refused at load with file, field and reason.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/content/ContentError.h"
#include "stages/StageManager.h"
#include "stages/StageTestGame.h"

namespace {

using nlohmann::json;

// The stream is a temporary, so it is flushed and closed when the statement ends, and the file is
// complete on disk before a game reads it. The fixtures folder under dir must exist already.
void WriteFixture(const stagetest::fs::path& dir, const std::string& name, const json& j) {
  std::ofstream(dir / "fixtures" / name) << j.dump(1);
}

// Returns a reference into the scene, so an edit changes the document the game will load. It
// relies on allStageData being an inline array, as FixtureContent leaves it.
json& Record(json& scene) { return coretest::ComponentJson(scene, "StageManager", "StageManager")["allStageData"][0]; }
// Gives the component itself, for fields that lie outside a stage record.
json& Stages(json& scene) { return coretest::ComponentJson(scene, "StageManager", "StageManager"); }

// One way to break content that otherwise loads. The edit changes the scene. When the fault lies
// in a separate template, the edit points the scene at fixtures/bad.json and file holds that
// template.
struct BadCase {
  const char* name;
  std::function<void(json&)> edit;
  json file;        // written as fixtures/bad.json when not null
  const char* where;   // file and field in the message
  // Part of the message, searched for separately from where, so the wording between the two may
  // change freely.
  const char* reason;
};

// The smallest soil layout template. The view is taken as json so that a case can pass a number,
// such as 8, as well as a name.
json Soil(const json& coords, const json& view = "normal") {
  return {{"components", {{{"type", "SoilsParent"}, {"stageViewType", view}, {"stageCoordList", coords}}}}};
}

std::vector<BadCase> Cases() {
  // Each case breaks one thing, so the message can only come from the check it is meant for. In
  // the count cases erase(n) removes a single entry, whatever the case is called:
  // three_backgrounds leaves 7 of the expected 8.
  return {
      {"no_record", [](json& s) { Stages(s)["allStageData"] = json::array(); }, nullptr, "allStageData",
       "no record"},
      {"four_objects", [](json& s) { Record(s)["smallStageTemplate"].erase(4); }, nullptr,
       "allStageData/0/smallStageTemplate", "expected 5 templates"},
      {"three_layouts", [](json& s) { Record(s)["soilTemplate"].erase(3); }, nullptr, "allStageData/0/soilTemplate",
       "expected 4 soil layouts"},
      {"three_materials", [](json& s) { Stages(s)["stageSoilViewMaterials"].erase(3); }, nullptr,
       "stageSoilViewMaterials", "one entry per view type"},
      {"three_backgrounds", [](json& s) { Stages(s)["stageBackground"].erase(3); }, nullptr, "stageBackground",
       "expected 8 backgrounds"},
      {"view_type_out_of_range", [](json& s) { Record(s)["soilTemplate"][2] = "fixtures/bad.json"; },
       Soil(json::array({{0, 0.5, 0}}), 8), "fixtures/bad.json: /components/0/stageViewType", "out of range"},
      {"boss_without_stage", [](json& s) { Record(s)["smallStageTemplate"][4] = "fixtures/bad.json"; },
       json{{"children", json::array({json::object(), json::object(), json::object(), json::object()})}},
       "smallStageTemplate/4", "no Stage component"},
      {"boss_with_three_children", [](json& s) { Record(s)["smallStageTemplate"][4] = "fixtures/bad.json"; },
       json{{"components", {{{"type", "Stage"}, {"p_StageData", {{"stageName", "Three"}}}}}},
            {"children", json::array({json::object(), json::object(), json::object()})}},
       "smallStageTemplate/4", "has 3 children"},
      {"layout_with_children", [](json& s) { Record(s)["soilTemplate"][1] = "fixtures/bad.json"; },
       [] {
         // The layout is a valid one-cube layout until the child is added, which leaves the child
         // as the only ground for refusal.
         json j = Soil(json::array({{0, 0.5, 0}}));
         j["children"] = json::array({{{"name", "Extra"}}});
         return j;
       }(),
       "soilTemplate/1", "children of its own"},
      {"flat_buried_object", [](json& s) { Record(s)["smallStageTemplate"][3] = "fixtures/bad.json"; },
       json{{"components", {{{"type", "BoxCollider"}, {"size", {0, 0, 0}}}}}}, "smallStageTemplate/3",
       "no extent"},
      {"spawn_box_upside_down",
       [](json& s) {
         // The fixture always places the object at y 0.6, so a minimum of 5 lies above the maximum
         // there, while 0 stays below 0.15 in x and z. Only the y axis is wrong.
         coretest::ComponentJson(s, "Option", "Option")["stageOption"]["normalRandomSpawnMin"] = {0, 5, 0};
       },
       nullptr, "stageOption/normalRandomSpawnMin", "above normalRandomSpawnMax on the y axis"},
      {"missing_file", [](json& s) { Record(s)["soilTemplate"][0] = "fixtures/nothere.json"; }, nullptr,
       "allStageData/0/soilTemplate", "not found"},
      {"coordinate_of_two_numbers", [](json& s) { Record(s)["soilTemplate"][0] = "fixtures/bad.json"; },
       Soil(json::array({{0, 0.5, 0}, {1, 2}})), "fixtures/bad.json: /components/0/stageCoordList/1",
       "expected three numbers"},
      {"path_leaving_the_folder", [](json& s) { Record(s)["soilTemplate"][0] = "../../outside.json"; }, nullptr,
       "allStageData/0/soilTemplate", "leaves the content folder"},
      {"cubes_too_far_apart", [](json& s) { Stages(s)["soilCubeDistance"] = 0.5; }, nullptr, "soilCubeDistance",
       "does not find the cube 0.5 away down"},
      {"cubes_inside_one_another", [](json& s) { Stages(s)["soilCubeDistance"] = 0.1; }, nullptr,
       "soilCubeDistance", "does not find the cube 0.1 away"},
      {"cube_without_collider", [](json& s) { Stages(s)["OneSoilTemplate"] = "fixtures/bad.json"; },
       json{{"layer", 8}, {"scale", 0.3}, {"components", {{{"type", "MeshRenderer"}, {"mesh", "builtin:cube"}}}}},
       "OneSoilTemplate", "has no BoxCollider"},
      {"cube_off_the_soil_layer", [](json& s) { Stages(s)["OneSoilTemplate"] = "fixtures/bad.json"; },
       json{{"scale", 0.3},
            {"components",
             {{{"type", "MeshRenderer"}, {"mesh", "builtin:cube"}}, {{"type", "BoxCollider"}, {"size", {1, 1, 1}}}}}},
       "OneSoilTemplate", "is on layer 0; expected layer 8"},
      {"missing_catalogue_file", [](json& s) { Stages(s)["allStageData"] = "stages/nothere.json"; }, nullptr,
       "allStageData", "not found"},
  };
}

// Holds no state: each case builds its own folder and its own game.
class BadStageContent : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadStageContent, IsRefusedNamingFileFieldAndReason) {
  const BadCase& c = GetParam();
  // The case name is part of the folder name, so cases do not overwrite each other's content.
  const auto dir = stagetest::FixtureContent(std::string("bad-") + c.name, c.edit);
  // This has to come after FixtureContent, which makes the folder, and before the game is
  // constructed, which reads it.
  if (!c.file.is_null()) WriteFixture(dir, "bad.json", c.file);
  try {
    // Loading happens in the constructor, so the refusal is thrown here and no frame has to run.
    coretest::TestGame g({}, dir);
    // Reached only when the bad content was accepted. An exception of another type is not caught
    // below and fails the test as well.
    FAIL() << "loaded";
  } catch (const platform::ContentError& e) {
    const std::string m = e.what();
    // Both parts are looked up on their own, and the whole message is printed when one is absent.
    EXPECT_NE(m.find(c.where), std::string::npos) << m;
    EXPECT_NE(m.find(c.reason), std::string::npos) << m;
  }
}

// The case name becomes the end of the test name, so googletest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, BadStageContent, ::testing::ValuesIn(Cases()),
                         [](const auto& i) { return std::string(i.param.name); });

// The counterpart to the table: a check that became too strict would refuse the shipped content
// and fail here.
TEST(StageContent, TheRealCatalogueLoads) {
  coretest::TestGame g({}, coretest::RealContent());
  EXPECT_EQ(unearth::StageManager::Instance()->allStageData.size(), 8u);
}

}  // namespace
