// The Instance accessors, the shared record and the option copies, on the real scene.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CoreTestGame.h"
#include "core/DataController.h"
#include "core/LightManager.h"
#include "core/Option.h"
#include "platform/render/Camera.h"
#include "play/DigToolManager.h"
#include "play/IngameControllManager.h"
#include "presentation/CameraManager.h"
#include "presentation/CompliementManager.h"
#include "presentation/EffectManager.h"
#include "presentation/SettingManager.h"
#include "presentation/UiManager.h"
#include "presentation/VibrationManager.h"
#include "soil/SoilsManager.h"
#include "stages/Rotate.h"
#include "stages/StageManager.h"
#include "stages/TrashBox.h"

using coretest::TestGame;
using namespace unearth;

namespace {

// Compares each manager pointer in one holder's record with what that manager's accessor returns
// now, so an entry that was left null or points to another object fails. The camera is only
// checked for being set. EXPECT rather than ASSERT lets one run report every bad entry of a
// holder, and the trace adds the holder's name to each message.
void ExpectFull(const AllSingleTone& a, const char* holder) {
  SCOPED_TRACE(holder);
  EXPECT_EQ(a.gameProgressionManager.get(), GameProgressionManager::Instance());
  EXPECT_EQ(a.stageManager.get(), StageManager::Instance());
  EXPECT_EQ(a.digToolManager.get(), DigToolManager::Instance());
  EXPECT_EQ(a.ingameControllManager.get(), IngameControllManager::Instance());
  EXPECT_EQ(a.dataController.get(), DataController::Instance());
  EXPECT_EQ(a.uiManager.get(), UiManager::Instance());
  EXPECT_EQ(a.lightManager.get(), LightManager::Instance());
  EXPECT_TRUE(a.camera);
  EXPECT_EQ(a.option.get(), Option::Instance());
  EXPECT_EQ(a.trashBox.get(), TrashBox::Instance());
  EXPECT_EQ(a.compliementManager.get(), CompliementManager::Instance());
  EXPECT_EQ(a.effectManager.get(), EffectManager::Instance());
  EXPECT_EQ(a.vabrationManager.get(), VibrationManager::Instance());
  EXPECT_EQ(a.settingManager.get(), SettingManager::Instance());
}

}  // namespace

TEST(Registry, EveryHolderGetsAFullRecordWhateverTheCreationOrder) {
  // The managers' order in the scene file is the creation order; reversing it makes
  // the first holders ask for managers whose own creation has not run.
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "as written");
    // The edit is called for both passes, but only the second reverses the list, so the first pass
    // is the baseline for the order as written.
    auto content = coretest::EditedContent("order", [&](nlohmann::json& s) {
      auto& children = coretest::SceneObjectJson(s, "Managers")["children"];
      if (reversed) std::reverse(children.begin(), children.end());
    });
    TestGame g({}, content);
    ExpectFull(GameProgressionManager::Instance()->allSingleTone, "GameProgressionManager");
    ExpectFull(StageManager::Instance()->AllSingleToneRecord(), "StageManager");
    ExpectFull(IngameControllManager::Instance()->allSingleTone, "IngameControllManager");
    ExpectFull(DigToolManager::Instance()->allSingleTone, "DigToolManager");
    ExpectFull(UiManager::Instance()->allSingleTone, "UiManager");
    ExpectFull(EffectManager::Instance()->allSingleTone, "EffectManager");
    ExpectFull(SoilsManager::Instance()->allSingleTone, "SoilsManager");
    // This holder is looked up in the scene by type, while the others are reached through their
    // accessors.
    ExpectFull(g.Scene().FindFirst<CameraManager>()->allSingleTone, "CameraManager");
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(g.logs.empty()) << g.logs.front();
  }
}

TEST(Registry, MissingManagerIsLoggedOnEveryCallAndFoundAgainLater) {
  TestGame g;
  auto* trash = TrashBox::Instance();
  ASSERT_NE(trash, nullptr);
  g.Scene().Destroy(&trash->Object());
  // Clearing here makes the count below cover just the two failed lookups. No frame runs after the
  // destroy, so the accessor must miss the object at once.
  g.logs.clear();
  EXPECT_EQ(TrashBox::Instance(), nullptr);
  EXPECT_EQ(TrashBox::Instance(), nullptr);
  // Two calls give two messages, so a failed lookup may not be remembered and silenced. ASSERT is
  // needed because the next line indexes the log.
  ASSERT_EQ(g.logs.size(), 2u);
  EXPECT_EQ(g.logs[0], "싱글톤 예외발생");
  // A new one is found once it exists.
  auto* fresh = g.Scene().CreateObject("TrashBox 2")->AddComponent<TrashBox>();
  EXPECT_EQ(TrashBox::Instance(), fresh);
  // Still two: a lookup that succeeds logs nothing.
  EXPECT_EQ(g.logs.size(), 2u);
}

TEST(Registry, AccessorForgetsTheInstanceOfAFinishedScene) {
  {
    // The inner block ends the first game before the second one starts. The accessor is called
    // inside it so that anything it remembers belongs to the finished scene.
    TestGame g;
    ASSERT_NE(StageManager::Instance(), nullptr);
  }
  // The old scene freed its managers without clearing references to them.
  TestGame g;
  auto* second = StageManager::Instance();
  ASSERT_NE(second, nullptr);
  // The owning scene is compared rather than the old and new manager pointers, because a new
  // object may be given a freed address.
  EXPECT_EQ(&second->Object().GetScene(), &g.Scene());
}

TEST(Registry, OptionRecordsAreCopiedOnCreation) {
  TestGame g;
  auto* option = Option::Instance();
  auto* stages = StageManager::Instance();
  auto* ingame = IngameControllManager::Instance();
  EXPECT_EQ(stages->StageOptionRecord().normalRandomSpawnMax, option->stageOption.normalRandomSpawnMax);
  EXPECT_EQ(ingame->IngameOption().digRepeatTime, option->ingameManagerOption.digRepeatTime);
  EXPECT_EQ(DigToolManager::Instance()->digToolOption.digToolStartRotationEuler,
            option->digToolOption.digToolStartRotationEuler);
  // Dereferenced on both sides, so the contents are compared and not the pointers.
  EXPECT_EQ(*CompliementManager::Instance()->complimnetOption.complimentMent, *option->complimentOption.complimentMent);

  // Read before the shared value becomes 500 below. The component is added in between, so its copy
  // must still hold this earlier speed.
  const float rotateSpeed = option->rotateOption.rotateSpeed;
  platform::SceneObject* spinning = g.Scene().CreateObject("spinning");
  Rotate* rotate = spinning->AddComponent<Rotate>();
  option->stageOption.normalRandomSpawnMax = platform::Vec3(99.0f);
  option->ingameManagerOption.digRepeatTime = 42.0f;
  option->rotateOption.rotateSpeed = 500.0f;
  // These two checks rely on the scene's own tuning differing from 99 and 42; a scene using those
  // numbers would fail here although the copies were separate.
  EXPECT_NE(stages->StageOptionRecord().normalRandomSpawnMax, platform::Vec3(99.0f));
  EXPECT_NE(ingame->IngameOption().digRepeatTime, 42.0f);
  EXPECT_EQ(rotate->rotateOption.rotateSpeed, rotateSpeed);
  // Each Rotate has its own copy: stopping one leaves the shared record alone.
  rotate->rotateOption.stopRotate = true;
  EXPECT_FALSE(option->rotateOption.stopRotate);
}
