// The play screens' content: what the game refuses at load, naming file and field.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/CoreTestGame.h"
#include "platform/content/ContentError.h"
#include "platform/ui/UiImage.h"
#include "presentation/UiManager.h"

using coretest::TestGame;

namespace {

// Damages one field of the scene at a time and checks that loading is refused with an error that
// gives the file, the field and the reason. Each RefusedCase carries an edit of the scene's JSON
// with the path ending and the piece of the reason to expect; the parameterized test passes the
// edit to LoadError and compares. The last test loads the scene unedited and checks the presets
// and stage marks that UiManager holds.
std::optional<platform::ContentError> LoadError(const std::string& name, const std::function<void(nlohmann::json&)>& edit) {
  return coretest::SceneLoadError(name, edit);
}

nlohmann::json& Ui(nlohmann::json& s) { return coretest::ComponentJson(s, "UiManager", "UiManager"); }

struct RefusedCase {
  // Also becomes the test's name in gtest, so it must be unique in the table and use only letters,
  // digits and underscores.
  const char* name;
  std::function<void(nlohmann::json&)> edit;
  const char* pathEnd;  // the end of the JSON path the error names
  const char* says;     // part of the reason
};

// Holds no state of its own; it only gives the test access to GetParam, so the cases do not depend
// on one another.
class RefusedAtLoad : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedAtLoad, NamesFileAndField) {
  const RefusedCase& c = GetParam();
  auto error = LoadError(c.name, c.edit);
  // Must stop here when there is no error, because the lines below read through the optional.
  ASSERT_TRUE(error) << "loaded";
  EXPECT_EQ(error->File(), "scene.json");
  const std::string path = error->JsonPath();
  const std::string end = c.pathEnd;
  // An ends-with test. The sizes are compared first because the subtraction is unsigned and would
  // wrap round for a path shorter than the ending. For "/presets" the last 8 characters are
  // compared.
  EXPECT_TRUE(path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0)
      << error->what();
  EXPECT_NE(error->Reason().find(c.says), std::string::npos) << error->what();
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedAtLoad,
    ::testing::Values(
        RefusedCase{"no_ingame_preset",
                    [](nlohmann::json& s) {
                      auto& presets = Ui(s)["presets"];
                      for (auto it = presets.begin(); it != presets.end(); ++it)
                        if ((*it)["gp"] == "ingame") {
                          // Erasing makes the iterator invalid, so the loop ends at once. The
                          // other presets stay, so the error has to name the one state that is
                          // lacking.
                          presets.erase(it);
                          break;
                        }
                    },
                    "/presets", "'ingame'"},
        RefusedCase{"short_now_marks",
                    [](nlohmann::json& s) { Ui(s)["stageProUI"]["nowStageCheckUi"].erase(3); },
                    "/stageProUI/nowStageCheckUi", "at least 4"},
        RefusedCase{"short_clear_marks",
                    [](nlohmann::json& s) { Ui(s)["stageProUI"]["clearStageCheckUi"] = nlohmann::json::array(); },
                    "/stageProUI/clearStageCheckUi", "found 0"},
        RefusedCase{"no_dig_tool", [](nlohmann::json& s) { coretest::ComponentJson(s, "DigToolManager", "DigToolManager").erase("digToolAsset"); },
                    "/digToolAsset", "missing"},
        RefusedCase{"empty_dig_tool",
                    [](nlohmann::json& s) {
                      // An empty list is refused for another reason than an absent field: "at
                      // least one" here, "missing" in the case before.
                      coretest::ComponentJson(s, "DigToolManager", "DigToolManager")["digToolAsset"] = nlohmann::json::array();
                    },
                    "/digToolAsset", "at least one"},
        RefusedCase{"lost_dig_tool",
                    [](nlohmann::json& s) {
                      // The list itself is well formed and only its entry leads nowhere, so the
                      // path must go down to element 0.
                      coretest::ComponentJson(s, "DigToolManager", "DigToolManager")["digToolAsset"] = {"ui/tools/gone.json"};
                    },
                    "/digToolAsset/0", "not found"},
        RefusedCase{"no_look_point",
                    [](nlohmann::json& s) { coretest::ComponentJson(s, "CameraManager", "CameraManager").erase("bossCameraLookPoint"); },
                    "/bossCameraLookPoint", "missing"},
        RefusedCase{"no_star_picture",
                    [](nlohmann::json& s) {
                      // Relies on the order of the components in the scene: the edited one must
                      // stay second on the object named Slider.
                      for (auto& c : coretest::SceneObjectJson(s, "MainCanvas")["children"])
                        if (c.value("name", "") == "Slider") c["components"][1].erase("percentStarOnImage");
                    },
                    "/percentStarOnImage", "missing"},
        RefusedCase{"no_counter", [](nlohmann::json& s) { coretest::ComponentJson(s, "EffectManager", "EffectManager").erase("crystalTargetImage"); },
                    "/crystalTargetImage", "missing"}),
    [](const auto& row) { return std::string(row.param.name); });

// Every state the flow walks through, from a stage's start to its clear, switches to a
// preset of its own; the strip has a now and a cleared mark for each of the four small
// stages and one for the boss.
TEST(PlayScreenContent, RealSceneHasAPresetForEveryStateAndFourMarks) {
  TestGame g;
  // front() is evaluated only when the check fails, and then the list has an entry.
  EXPECT_TRUE(g.logs.empty()) << g.logs.front();
  const unearth::UiManager& ui = *unearth::UiManager::Instance();
  // Counts through the enum by value, so the states between these two must stay consecutive, and a
  // state added among them needs a preset too.
  for (int v = static_cast<int>(unearth::GP::initialize); v <= static_cast<int>(unearth::GP::ClearPerformanceComplete); ++v) {
    const auto gp = static_cast<unearth::GP>(v);
    // Counted instead of searched for, so a second preset for the same state fails just as a
    // missing one does.
    const auto count = std::count_if(ui.presets.begin(), ui.presets.end(),
                                     [gp](const unearth::UiPreset& p) { return p.gp == gp; });
    EXPECT_EQ(count, 1) << unearth::GpName(gp);
  }
  const unearth::StageProgressionUI& strip = ui.stageProUI;
  // The sizes are asserted before the loop indexes both lists up to 3.
  ASSERT_EQ(strip.nowStageCheckUi.size(), 4u);
  ASSERT_EQ(strip.clearStageCheckUi.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(strip.nowStageCheckUi[i]) << "now mark " << i;
    EXPECT_TRUE(strip.clearStageCheckUi[i]) << "cleared mark " << i;
    // Two slots that point at one object would pass both checks above.
    EXPECT_NE(strip.nowStageCheckUi[i].get(), strip.clearStageCheckUi[i].get()) << i;
  }
  EXPECT_TRUE(strip.bossStageUi);
}

}  // namespace
