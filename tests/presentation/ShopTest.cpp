// The tool shop: buying with crystals (never below zero), choosing an owned tool, the
// chosen tool in play, the save across a restart, and a purchase killed half way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/CoreTestGame.h"
#include "core/DataController.h"
#include "platform/PrefsStore.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiText.h"
#include "play/DigToolManager.h"
#include "presentation/SettingManager.h"
#include "presentation/ShopManager.h"

using coretest::TestGame;
using unearth::ShopManager;

namespace {

// Tool numbers used with this manager are indexes into its tools list; Card, Owned, PressTool and
// OwnedKey take the same number.
ShopManager& Shop() { return *ShopManager::Instance(); }
const char* kCrystals = unearth::DataController::kDiamondLocal;

// Reads the text under the card's direct child named "Price", which holds a number, "OWNED" or "IN
// USE" depending on the tool's state. A card without that child gives an empty string.
std::string PriceText(int card) {
  for (platform::SceneObject* c : Shop().Card(card)->Children())
    if (c->Name() == "Price") return c->GetComponent<platform::UiText>()->text;
  return "";
}

// Looks a tool up by name so that tests survive a reordered list. An unknown name gives -1, which
// must not be used as an index.
int Tool(const char* name) {
  for (std::size_t i = 0; i < Shop().tools.size(); ++i)
    if (Shop().tools[i].name == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

TEST(Shop, SellsAtLeastSixLooksWithTheFreeFirstInUse) {
  TestGame g;
  ASSERT_GE(Shop().tools.size(), 6u);
  EXPECT_EQ(Shop().tools[0].price, 0);
  EXPECT_EQ(Shop().Selected(), 0);
  EXPECT_EQ(PriceText(0), "IN USE");
  // Starts at 1 because tool 0 is the free one, already in use; the others must cost something and
  // be unowned in a fresh store.
  for (std::size_t i = 1; i < Shop().tools.size(); ++i) {
    EXPECT_GT(Shop().tools[i].price, 0) << Shop().tools[i].name;
    EXPECT_NE(Shop().tools[i].model, nullptr);
    EXPECT_NE(Shop().tools[i].picture, nullptr);
    EXPECT_FALSE(Shop().Owned(static_cast<int>(i)));
    EXPECT_EQ(PriceText(static_cast<int>(i)), std::to_string(Shop().tools[i].price));
  }
  // Every look loads as a drawn model of about the shovel's size.
  for (const auto& tool : Shop().tools) {
    platform::SceneObject* o = tool.model->Instantiate(g.Scene());
    auto* renderer = o->GetComponent<platform::MeshRenderer>();
    // These three are ASSERTs because the lines below dereference the mesh; a missing one ends the
    // test instead of crashing it.
    ASSERT_NE(renderer, nullptr) << tool.name;
    ASSERT_NE(renderer->mesh, nullptr) << tool.name;
    ASSERT_NE(renderer->material, nullptr) << tool.name;
    const platform::Vec3 size = renderer->mesh->LocalBounds().max - renderer->mesh->LocalBounds().min;
    // Height is the y extent of the mesh's own bounds, accepted from 1.9 to 2.5.
    EXPECT_NEAR(size.y, 2.2f, 0.3f) << tool.name;
    EXPECT_EQ(o->Layer(), 2) << tool.name << ": rays pass through the tool";
  }
}

TEST(Shop, APressBuysWhenTheCrystalsSufficeAndNeverGoesBelowZero) {
  const int tool = 2;
  int price = 0;
  {
    // This game is started just to read the price, which the table below needs before its own
    // games exist.
    TestGame probe;
    price = Shop().tools[tool].price;
  }
  // With a price of 1, "one_short" would store 0 and repeat "none_at_all".
  ASSERT_GT(price, 1);
  struct Case {
    const char* name;
    int stored;  // crystals before the press
    ShopManager::Press result;
  };
  const Case cases[] = {
      {"plenty", price + 500, ShopManager::Press::Bought},
      {"exactly_the_price", price, ShopManager::Press::Bought},
      {"one_short", price - 1, ShopManager::Press::TooDear},
      {"none_at_all", 0, ShopManager::Press::TooDear},
      {"hand_edited_below_zero", -50, ShopManager::Press::TooDear},
  };
  for (const Case& c : cases) {
    // Each case gets a new game and store, so a tool bought in one case is not owned in the next.
    TestGame g({{kCrystals, c.stored}});
    EXPECT_EQ(Shop().PressTool(tool), c.result) << c.name;
    const bool bought = c.result == ShopManager::Press::Bought;
    // A refusal leaves the count exactly as it was: the stored -50 stays -50 and is not lifted to
    // 0.
    const int expected = bought ? c.stored - price : c.stored;
    // The default -99 is below every expected count, so a missing key cannot pass as a right
    // answer.
    EXPECT_EQ(g.Prefs().Get(kCrystals, -99), expected) << c.name;
    EXPECT_EQ(Shop().Owned(tool), bought) << c.name;
    EXPECT_EQ(Shop().Selected(), bought ? tool : 0) << c.name;
    int events = 0;
    // A refused press is traced as well, with bought false, so exactly one purchase event is
    // expected either way. The remaining crystals are compared only after a sale.
    for (const auto& j : g.Trace())
      if (j["event"] == "purchase") {
        ++events;
        EXPECT_EQ(j["bought"], bought) << c.name;
        EXPECT_EQ(j["price"], price) << c.name;
        EXPECT_EQ(j["tool"], Shop().tools[tool].name) << c.name;
        if (bought) {
          EXPECT_EQ(j["crystals"], expected) << c.name;
        }
      }
    EXPECT_EQ(events, 1) << c.name;
  }
}

TEST(Shop, OwnedToolsAreChosenForFreeAndABoughtOneIsNotSoldTwice) {
  TestGame g({{kCrystals, 1000}});
  const int trowel = Tool("Trowel"), pick = Tool("Pickaxe");
  ASSERT_GE(trowel, 0);
  ASSERT_GE(pick, 0);
  ASSERT_EQ(Shop().PressTool(trowel), ShopManager::Press::Bought);
  ASSERT_EQ(Shop().PressTool(pick), ShopManager::Press::Bought);
  const int left = g.Prefs().Get(kCrystals, 0);
  EXPECT_EQ(left, 1000 - Shop().tools[trowel].price - Shop().tools[pick].price);
  // Buying the pickaxe had put it in use, so this press really changes the choice. It answers
  // Chosen, not Bought, and the count compared below stays at left.
  EXPECT_EQ(Shop().PressTool(trowel), ShopManager::Press::Chosen);
  EXPECT_EQ(Shop().PressTool(0), ShopManager::Press::Chosen);
  EXPECT_EQ(Shop().Selected(), 0);
  EXPECT_EQ(g.Prefs().Get(kCrystals, 0), left);
  // The last press chose tool 0, so the trowel's card falls back to "OWNED".
  EXPECT_EQ(PriceText(trowel), "OWNED");
  EXPECT_EQ(PriceText(0), "IN USE");
}

TEST(Shop, APurchasePersistsAcrossARestartAndTheChosenToolDigs) {
  std::map<std::string, int> saved;
  {
    TestGame g({{kCrystals, 200}});
    ASSERT_EQ(Shop().PressTool(Tool("Pickaxe")), ShopManager::Press::Bought);
    // Crystals, chosen tool and ownership are three separate keys, and the next game knows only
    // what is copied here. OwnedKey is worked out while this game lives, because Tool() needs its
    // list.
    for (const char* key : {kCrystals, ShopManager::kDigToolSelected})
      saved[key] = g.Prefs().Get(key, -1);
    saved[ShopManager::OwnedKey(Tool("Pickaxe"))] = g.Prefs().Get(ShopManager::OwnedKey(Tool("Pickaxe")), -1);
  }
  TestGame g(saved);
  const int pick = Tool("Pickaxe");
  EXPECT_TRUE(Shop().Owned(pick));
  EXPECT_EQ(Shop().Selected(), pick);
  // The price has been taken once; loading the saved purchase does not charge it again.
  EXPECT_EQ(g.Prefs().Get(kCrystals, 0), 200 - Shop().tools[pick].price);
  // The stage's tool is made from the chosen look.
  ASSERT_TRUE(g.RunUntil(unearth::GP::ingame, 3000) || g.RunUntil(unearth::GP::SpawnPerformanceComplete));
  auto* tools = unearth::DigToolManager::Instance();
  ASSERT_TRUE(tools->nowDigTool);
  // Compares template pointers: the tool in hand must come from this shop entry's own model, not
  // from one that looks alike.
  EXPECT_EQ(tools->SpawnedFrom(), Shop().tools[pick].model.get());
}

TEST(Shop, AToolChosenDuringPlayReplacesTheOneInHandAtOnce) {
  TestGame g({{kCrystals, 500}});
  ASSERT_TRUE(g.RunUntil(unearth::GP::SpawnPerformanceComplete));
  g.Frames(3);
  g.Flow().OnClickedGoInGameButton();
  g.Frames(3);
  auto* tools = unearth::DigToolManager::Instance();
  platform::SceneObject* before = tools->nowDigTool.get();
  ASSERT_NE(before, nullptr);
  // Copied by value, because the object it is read from is about to be replaced.
  const platform::Vec3 where = before->Position();
  ASSERT_EQ(Shop().PressTool(Tool("Drill")), ShopManager::Press::Bought);
  // One frame is all the swap gets; the new tool must then be within one unit of where the old one
  // was.
  g.Frame();
  ASSERT_TRUE(tools->nowDigTool);
  EXPECT_NE(tools->nowDigTool.get(), before);
  EXPECT_EQ(tools->SpawnedFrom(), Shop().tools[Tool("Drill")].model.get());
  EXPECT_LT(glm::length(tools->nowDigTool->Position() - where), 1.0f);
}

TEST(Shop, ButtonOpensThePanelATapOnACardBuysAndEscapeClosesTheShopFirst) {
  TestGame g({{kCrystals, 100}});
  g.Frames(3);
  // Here the tap takes the object itself, since cards are reached through Card() rather than a
  // path. As in any real tap, down, held and up are separate frames at one point.
  auto tap = [&](platform::SceneObject* o) {
    const platform::Bounds r = o->GetComponent<platform::RectTransform>()->ScreenRect();
    const platform::Vec2 p((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f);
    for (bool held : {true, true, false}) {
      g.Scene().GetInput().BeginFrame(platform::PointerSample{held, p});
      platform::ProcessUiInput(g.Scene());
      g.Frame();
    }
  };
  tap(g.Scene().FindByPath("MainCanvas/ShopButton"));
  ASSERT_TRUE(Shop().ShopUiShown());
  tap(Shop().Card(Tool("Trowel")));
  EXPECT_TRUE(Shop().Owned(Tool("Trowel")));
  EXPECT_EQ(g.Prefs().Get(kCrystals, 0), 100 - Shop().tools[Tool("Trowel")].price);
  // Opened by a direct call, so both panels are up at once. One Escape must close the shop and
  // leave this panel open.
  unearth::SettingManager::Instance()->EnterSettingUI();  // both up: Escape takes the shop first
  g.Scene().GetInput().BeginFrame(platform::PointerSample{}, {platform::InputOperation::ToggleSettings});
  g.Frame();
  EXPECT_FALSE(Shop().ShopUiShown());
  EXPECT_TRUE(unearth::SettingManager::Instance()->settingPanel->ActiveSelf());
  // The shop is opened again to try the other way out, its own close button.
  tap(g.Scene().FindByPath("MainCanvas/ShopButton"));
  tap(g.Scene().FindByPath("ShopCanvas/ShopPanel/CloseButton"));
  EXPECT_FALSE(Shop().ShopUiShown());
}

TEST(Shop, AKillDuringPurchasesLeavesCrystalsAndToolsInAgreement) {
  // A child buys a tool and sells it back (each one write) as fast as it can until it is
  // killed. Whatever it was doing, the crystals plus the prices of the owned tools are
  // what it began with: never crystals spent without the tool, nor a tool for nothing.
  const std::string path = (coretest::Scratch() / "shop-kill.sqlite3").string();
  constexpr int kStart = 100000;
  for (int round = 0; round < 4; ++round) {
    // PrefsStore files are SQLite databases, and the -wal and -shm files beside them belong to the
    // old contents; left behind, they could carry one round's data into the next.
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
    { platform::PrefsStore::OpenFile(path).Set(kCrystals, kStart); }
    // The store that wrote the starting count was a temporary and is already closed, so the child
    // inherits no open connection to this file; SQLite connections must not be carried across a
    // fork.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child's loop has no exit, so it never runs on into the parent's checks or the rest of
    // the test program.
    if (child == 0) {
      TestGame g;
      platform::PrefsStore file = platform::PrefsStore::OpenFile(path);
      g.App().SetPrefs(&file);
      const int n = static_cast<int>(Shop().tools.size());
      for (int i = 0;; ++i) {
        // Cycles through the priced tools and skips the free tool 0: with six tools, i = 0 to 4
        // gives 1 to 5 and i = 5 gives 1 again.
        const int tool = 1 + i % (n - 1);
        Shop().PressTool(tool);
        // Refund, ownership and choice go in one SetMany. As separate writes, a kill between them
        // would break the total through the test's own doing.
        file.SetMany({{kCrystals, file.Get(kCrystals, 0) + Shop().tools[static_cast<std::size_t>(tool)].price},
                      {ShopManager::OwnedKey(tool), 0},
                      {ShopManager::kDigToolSelected, 0}});
      }
    }
    {
      platform::PrefsStore watch = platform::PrefsStore::OpenFile(path);
      // Waits up to 4000 x 5 ms, about 20 seconds, for the first purchase. Has is enough, because
      // selling writes 0 and keeps the key.
      for (int wait = 0; wait < 4000 && !watch.Has(ShopManager::OwnedKey(1)); ++wait) usleep(5000);
    }
    // The rounds wait 2, 11, 20 and 29 ms more, so the kill falls at different points of the loop.
    usleep(static_cast<useconds_t>(2000 + round * 9000));
    // SIGKILL cannot be caught, so the child gets no chance to finish a write or close its store.
    kill(child, SIGKILL);
    int status = 0;
    // Returns once the child is dead, so nothing else is writing when the file is opened below.
    // The signal check then rules out a child that ended by itself.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    TestGame g;
    platform::PrefsStore file = platform::PrefsStore::OpenFile(path);
    g.App().SetPrefs(&file);
    // Without this guard an untouched file would still hold kStart and pass the sum below with no
    // purchase tested.
    ASSERT_TRUE(file.Has(ShopManager::OwnedKey(1))) << "round " << round << ": the child never bought anything";
    int total = file.Get(kCrystals, 0);
    // Adds back what the owned tools cost: killed just after buying a tool priced 50, the file
    // holds 99950, and 50 more makes 100000. Tool 0 is free and left out.
    for (std::size_t t = 1; t < Shop().tools.size(); ++t)
      if (Shop().Owned(static_cast<int>(t))) total += Shop().tools[t].price;
    EXPECT_EQ(total, kStart) << "round " << round;
    EXPECT_GE(file.Get(kCrystals, -1), 0);
  }
}
