// The game scene from content: what it must hold, and messages naming file and field.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CoreTestGame.h"
#include "platform/content/ContentError.h"

using coretest::TestGame;

namespace {

// Runs one edit on the scene and hands back the load error. A result without a value means the
// scene loaded, which the tests below stop on with ASSERT_TRUE.
std::optional<platform::ContentError> LoadError(const std::function<void(nlohmann::json&)>& edit) {
  return coretest::SceneLoadError("broken", edit);
}

using coretest::EndsWith;

// Returns a reference into the given scene, so erasing or adding through it changes that scene. A
// copy would leave the edit without effect.
nlohmann::json& Managers(nlohmann::json& s) { return coretest::SceneObjectJson(s, "Managers")["children"]; }

void RemoveManager(nlohmann::json& s, const std::string& name) {
  auto& list = Managers(s);
  for (auto it = list.begin(); it != list.end(); ++it)
    if ((*it)["name"] == name) {
      // Erasing invalidates the iterator, so the function returns straight away instead of going
      // on with the loop.
      list.erase(it);
      return;
    }
  // A name that matches nothing throws, so a renamed manager shows up as a mistake in the test and
  // not as a scene that loads unexpectedly.
  throw std::runtime_error("no manager " + name);
}

// Buttons bound to a removed manager would fail first.
void DropButtonBindings(nlohmann::json& j) {
  // Walks objects and arrays to any depth; other values end the recursion. The key is erased
  // before the members are iterated, so the loop never runs over a changing object.
  if (j.is_object()) {
    j.erase("onClick");
    for (auto& [k, v] : j.items()) DropButtonBindings(v);
  } else if (j.is_array()) {
    for (auto& v : j) DropButtonBindings(v);
  }
}

}  // namespace

TEST(SceneContent, RealSceneLoads) {
  // The empty first argument starts the game with no saved values.
  TestGame g({}, coretest::RealContent());
  EXPECT_NE(g.Scene().MainCamera(), nullptr);
  EXPECT_TRUE(g.logs.empty()) << g.logs.front();
}

TEST(SceneContent, EveryManagerIsRequired) {
  for (const char* name : {"GameProgressionManager", "Option", "DataController", "StageManager", "DigToolManager",
                           "IngameControllManager", "UiManager", "LightManager", "TrashBox", "CompliementManager",
                           "EffectManager", "VibrationManager", "SettingManager", "SoilsManager", "ParticleManager",
                           "ResolutionManager", "CameraManager"}) {
    SCOPED_TRACE(name);
    auto error = LoadError([&](nlohmann::json& s) {
      RemoveManager(s, name);
      // Buttons are bound to these two; without the manager the binding fails first.
      if (std::string(name) == "GameProgressionManager" || std::string(name) == "SettingManager")
        DropButtonBindings(s);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->File(), "scene.json");
    // An absent manager has no field of its own to point at, so the path stops at the object list
    // and only the reason carries the name.
    EXPECT_EQ(error->JsonPath(), "/objects");
    EXPECT_NE(error->Reason().find(name), std::string::npos) << error->what();
  }
}

TEST(SceneContent, TwoOfAManagerIsAnError) {
  // The added object has a name of its own, so the duplicate can be found only by its component
  // type. The extra braces make the components value an array holding one object.
  auto error = LoadError([](nlohmann::json& s) { Managers(s).push_back({{"name", "TrashBox 2"}, {"components", {{{"type", "TrashBox"}}}}}); });
  ASSERT_TRUE(error);
  EXPECT_NE(error->Reason().find("2 objects carry a TrashBox"), std::string::npos) << error->what();
}

TEST(SceneContent, MainCameraIsRequired) {
  auto error = LoadError([](nlohmann::json& s) {
    // The component stays and only its flag is turned off, so having a camera in the scene is not
    // enough: one must be marked as main.
    coretest::ComponentJson(s, "Main Camera", "Camera")["main"] = false;
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->File(), "scene.json");
  EXPECT_NE(error->Reason().find("Camera"), std::string::npos) << error->what();
}

TEST(SceneContent, WrongFieldsAreNamed) {
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> edit;
    const char* pathEnd;
  };
  // The reference in the return type is needed. Without it the lambda would return a copy, and the
  // edits in the cases below would be lost.
  auto option = [](nlohmann::json& s) -> nlohmann::json& { return coretest::ComponentJson(s, "Option", "Option"); };
  auto flow = [](nlohmann::json& s) -> nlohmann::json& {
    return coretest::ComponentJson(s, "GameProgressionManager", "GameProgressionManager");
  };
  // Each case makes one change, so the reported path can be tied to it. The misspelt field is
  // added beside the correct one, which stays valid, so the error has to come from the unknown key
  // itself. The edits capture the two helpers by reference, so those must live as long as this
  // array.
  const Case cases[] = {
      {"flag of the wrong type", [&](nlohmann::json& s) { flow(s)["goBossStage"] = "yes"; }, "/goBossStage"},
      {"missing flag", [&](nlohmann::json& s) { flow(s).erase("goBossStage"); }, "/goBossStage"},
      {"unknown enumeration value", [&](nlohmann::json& s) { flow(s)["seletedResource"] = "Gold"; },
       "/seletedResource"},
      {"misspelt field", [&](nlohmann::json& s) { flow(s)["goBosStage"] = true; }, "/goBosStage"},
      {"number as text", [&](nlohmann::json& s) { option(s)["rotateOption"]["rotateSpeed"] = "fast"; },
       "/rotateOption/rotateSpeed"},
      {"missing tuning value", [&](nlohmann::json& s) { option(s)["ingameManagerOption"].erase("digRadius"); },
       "/ingameManagerOption/digRadius"},
      {"missing record", [&](nlohmann::json& s) { option(s).erase("stageOption"); }, "/stageOption"},
      {"empty compliment list", [&](nlohmann::json& s) { option(s)["complimentOption"]["complimentMent"] = nlohmann::json::array(); },
       "/complimentOption/complimentMent"},
      {"vector of two numbers", [&](nlohmann::json& s) { option(s)["stageOption"]["foundationAreaSize"] = {1, 1}; },
       "/stageOption/foundationAreaSize"},
      {"reference to no object",
       [](nlohmann::json& s) { coretest::ComponentJson(s, "UiManager", "UiManager")["nextStageButton"] = "MainCanvas/Nope"; },
       "/nextStageButton"},
      {"missing reference",
       [](nlohmann::json& s) { coretest::ComponentJson(s, "EffectManager", "EffectManager").erase("blackPanelOnCanvas"); },
       "/blackPanelOnCanvas"},
      {"reference to an object without the component",
       [](nlohmann::json& s) { coretest::ComponentJson(s, "IngameControllManager", "IngameControllManager")["mySlider"] = "MainCanvas/SmallResult"; },
       "/mySlider"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto error = LoadError(c.edit);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->File(), "scene.json");
    // Only the end of the path is compared, so a case names the field without knowing where its
    // component sits in the scene file.
    EXPECT_TRUE(EndsWith(error->JsonPath(), c.pathEnd)) << error->what();
  }
}
