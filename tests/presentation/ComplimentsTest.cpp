// Compliment popups and fireworks on the real scene, headless at a fixed 60 frames a
// second: what each popup shows, how long it lives, what moving on does to it, and what
// the scene must name for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/CoreTestGame.h"
#include "platform/content/ContentError.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/render/ParticlePlayer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "presentation/CompliementManager.h"
#include "presentation/ParticleManager.h"
#include "presentation/PopScale.h"

using coretest::TestGame;
using platform::Ref;
using platform::SceneObject;
using platform::Vec3;
using unearth::CompliementManager;
using unearth::GP;
using unearth::ParticleManager;

namespace {

// Steps a real game frame by frame and looks at the objects the compliment and firework managers
// create. Popups and Fireworks find those copies by their template's name, and tests hold them in
// a Ref, which turns false once the object is gone, so a lifetime is checked just before and just
// after its end. Tests that need a clear go through PlayToIngame first and then change the
// progression to Clear. The PopScale curve is sampled without a game, and the last test breaks the
// scene's JSON through the small accessors and reads the load error.
constexpr int kFps = 60;

// Returns a reference into the scene's JSON, so assigning or erasing through it edits the content
// itself; a copy would leave the scene unchanged.
nlohmann::json& Compliments(nlohmann::json& s) {
  return coretest::ComponentJson(s, "CompliementManager", "CompliementManager");
}
nlohmann::json& Particles(nlohmann::json& s) { return coretest::ComponentJson(s, "ParticleManager", "ParticleManager"); }
nlohmann::json& ComplimentOption(nlohmann::json& s) {
  return coretest::ComponentJson(s, "Option", "Option")["complimentOption"];
}

// The popups of a template now under the compliment canvas.
std::vector<SceneObject*> Popups(const std::shared_ptr<platform::ObjectTemplate>& t) {
  std::vector<SceneObject*> out;
  // Keeps the order of the children, which is why callers take back() as the newest popup.
  for (SceneObject* child : CompliementManager::Instance()->thisCanvas->Object().Children())
    if (!child->IsDestroyed() && child->Name() == t->Name()) out.push_back(child);
  return out;
}

// The fireworks alive now (top-level copies of the firework template).
std::vector<SceneObject*> Fireworks(platform::Scene& scene) {
  const std::string& name = ParticleManager::Instance()->fireWorkTemplate->Name();
  std::vector<SceneObject*> out;
  for (platform::ParticlePlayer* p : platform::ParticlePlayer::AllIn(scene)) {
    SceneObject& o = p->Object();
    // One copy may hold several players; only one on the parentless root adds an entry. The tests
    // compare the size of this list with a number of fireworks, so nested players must not count.
    if (!o.IsDestroyed() && !o.Parent() && o.Name() == name) out.push_back(&o);
  }
  return out;
}

// Returns void because an ASSERT returns from the function it stands in; a failure here ends the
// helper, and the calling test goes on.
void PlayToIngame(TestGame& g) {
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  g.Flow().OnClickedGoInGameButton();
  ASSERT_TRUE(g.RunUntil(GP::ingame));
  g.HoldIngame();
}

}  // namespace

TEST(Compliments, WithOneTextAndOnePictureEveryPopupShowsThatOne) {
  // With lists of one entry a random draw has a single possible outcome, so the text and the
  // picture can be compared exactly.
  auto content = coretest::EditedContent("one-compliment", [](nlohmann::json& s) {
    ComplimentOption(s)["complimentMent"] = {"Only you!"};
    Compliments(s)["complimentSprites"] = {"ui/compliments/great.svg"};
  });
  TestGame g({}, content);
  g.Frame();
  auto* compliments = CompliementManager::Instance();
  ASSERT_EQ(compliments->complimentSprites.size(), 1u);
  const auto& sprite = compliments->complimentSprites[0];
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    compliments->TextPopUp();
    compliments->ComplimentImagePopUP();
    // A text lives 90 frames and each turn takes 7, so in the last turn, 49 frames after the
    // first, all eight texts are still up and back() picks the new one.
    const auto texts = Popups(compliments->TextPopUpTemplate);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back()->GetComponent<platform::UiText>()->Text(), "Only you!");
    ASSERT_TRUE(compliments->nowComlimentImage);
    const auto* image = compliments->nowComlimentImage->GetComponent<platform::UiImage>();
    EXPECT_EQ(image->GetSprite(), sprite);
    const platform::Vec2 size = image->Object().GetComponent<platform::RectTransform>()->RectSize();
    EXPECT_EQ(size, image->NativeSize()) << "the picture is shown at its own size";
    // Two empty sizes would be equal as well, so the comparison above needs a size that is not
    // zero.
    EXPECT_GT(size.x, 0.0f);
    g.Frames(7);
  }
}

TEST(Compliments, DrawsComeFromTheWholeListWithTheScenesSeed) {
  TestGame g;
  g.Frame();
  auto* compliments = CompliementManager::Instance();
  const auto& texts = *compliments->complimnetOption.complimentMent;
  // With a single text the count of distinct texts below would prove nothing about the draw.
  ASSERT_GE(texts.size(), 2u);
  std::vector<std::string> shown;
  // If there were four equally likely texts, 40 draws would miss a given one with a chance of
  // 0.75^40, about 1 in 100,000.
  for (int i = 0; i < 40; ++i) {
    compliments->TextPopUp();
    shown.push_back(Popups(compliments->TextPopUpTemplate).back()->GetComponent<platform::UiText>()->Text());
    g.Frame();
  }
  for (const auto& t : shown) EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
  std::vector<std::string> distinct = shown;
  // unique drops only equal neighbours, so the copy is sorted first. The sizes then match only if
  // every text was drawn and the list holds no text twice.
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_EQ(distinct.size(), texts.size()) << "40 draws reach every one of a few texts";
}

TEST(Compliments, TextLivesOneAndAHalfSecondsAndThePictureTen) {
  // `start` makes the popup and `which` names the template whose copies are counted. Both take the
  // manager as an argument because each case builds its own game, after this table is made.
  struct Case {
    const char* name;
    std::function<void(CompliementManager&)> start;
    std::function<std::shared_ptr<platform::ObjectTemplate>(CompliementManager&)> which;
    double seconds;
  };
  const std::vector<Case> cases = {
      {"text", [](CompliementManager& c) { c.TextPopUp(); },
       [](CompliementManager& c) { return c.TextPopUpTemplate; }, 1.5},
      {"picture", [](CompliementManager& c) { c.ComplimentImagePopUP(); },
       [](CompliementManager& c) { return c.complimentImageTemplate; }, 10.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new game for each case, so no popup of the case before is counted.
    TestGame g;
    g.Frame();
    auto* compliments = CompliementManager::Instance();
    c.start(*compliments);
    const auto popups = Popups(c.which(*compliments));
    ASSERT_EQ(popups.size(), 1u);
    const Ref<SceneObject> popup = popups[0];
    // 1.5 seconds are 90 frames: after 87 the text must still be there and after 93 it must be
    // gone. For the picture the two checks fall at 597 and 603. The end may therefore shift by up
    // to about three frames.
    g.Frames(static_cast<int>(c.seconds * kFps) - 3);
    EXPECT_TRUE(popup) << "still shown just before its time";
    g.Frames(6);
    EXPECT_FALSE(popup) << "gone just after it";
  }
}

TEST(Compliments, MovingOnRemovesThePictureAtOnceAndItsSequenceLeavesANewerOneAlone) {
  TestGame g;
  PlayToIngame(g);
  g.Flow().GameProgressionChange(GP::Clear);
  auto* compliments = CompliementManager::Instance();
  // The Ref follows this one object, while nowComlimentImage moves on to the newer picture later
  // in the test.
  const Ref<SceneObject> first = compliments->nowComlimentImage;
  ASSERT_TRUE(first) << "the clear pops a picture up";
  g.Frames(2 * kFps);
  g.Flow().OnClickedGoInitializeButton();
  EXPECT_FALSE(first) << "moving on removes it in the same call";
  ASSERT_TRUE(g.RunUntilEntered("SpawnPerformanceComplete", 1));
  // A newer picture is up when the first one's ten seconds run out.
  compliments->ComplimentImagePopUP();
  const Ref<SceneObject> second = compliments->nowComlimentImage;
  ASSERT_TRUE(second);
  // At least 2 of the first picture's 10 seconds are spent before this, so 9 more pass its end (2
  // + 9 = 11), while the newer one still has about a second left.
  g.Frames(9 * kFps);
  EXPECT_TRUE(second) << "the first picture's sequence ended without touching the newer one";
  // Being alive is not enough: the manager must still point at the newer picture, or the next
  // removal would miss it.
  EXPECT_EQ(compliments->nowComlimentImage.get(), second.get());
  EXPECT_EQ(Popups(compliments->complimentImageTemplate).size(), 1u);
}

TEST(Compliments, PopupsPopInFromSmallPastFullSizeAndSettleAtIt) {
  TestGame g;
  g.Frame();
  auto* compliments = CompliementManager::Instance();
  for (const auto& t : {compliments->complimentImageTemplate, compliments->TextPopUpTemplate}) {
    SCOPED_TRACE(t->File());
    if (t == compliments->complimentImageTemplate)
      compliments->ComplimentImagePopUP();
    else
      compliments->TextPopUp();
    SceneObject* popup = Popups(t).back();
    const auto* pop = popup->GetComponent<unearth::PopScale>();
    ASSERT_NE(pop, nullptr) << "the template pops in";
    // Read before a frame is stepped, so this is the scale the popup has at the moment it appears.
    const float first = popup->LocalScale().x;
    float largest = 0.0f;
    // Two frames more than the duration, so that rounding cannot leave the pop unfinished: a
    // duration of 0.5 gives 30 + 2 = 32 frames.
    const int frames = static_cast<int>(pop->duration * kFps) + 2;
    for (int i = 0; i < frames; ++i) {
      g.Frame();
      largest = std::max(largest, popup->LocalScale().x);
    }
    ASSERT_TRUE(pop->Done());
    // Taken once the pop is done and used as the full size in the checks below, so the template
    // may have a scale of its own. With a full scale of 2 and a startScale of 0.25, the first
    // scale must be 0.5.
    const Vec3 full = popup->LocalScale();
    EXPECT_NEAR(first, full.x * pop->startScale, 1e-5f) << "it starts small";
    EXPECT_GT(largest, full.x * 1.02f) << "it swings past full size";
    // A few frames more show that the finished pop no longer changes the scale.
    g.Frames(3);
    EXPECT_EQ(popup->LocalScale(), full) << "and settles there";
  }
}

TEST(PopScale, StartsAtItsStartScaleEndsAtFullAndWithoutOvershootNeverPassesIt) {
  platform::Scene scene;
  auto* pop = scene.CreateObject("popup")->AddComponent<unearth::PopScale>();
  pop->startScale = 0.25f;
  pop->overshoot = 0.0f;
  EXPECT_FLOAT_EQ(pop->ScaleAt(0.0f), 0.25f);
  EXPECT_FLOAT_EQ(pop->ScaleAt(1.0f), 1.0f);
  // An input past the end must hold full size and not run on along the curve.
  EXPECT_FLOAT_EQ(pop->ScaleAt(7.0f), 1.0f);
  // x is built by adding 0.05 and the curve is computed in floats, so the limit leaves a little
  // room for rounding.
  for (float x = 0.0f; x <= 1.0f; x += 0.05f) EXPECT_LE(pop->ScaleAt(x), 1.0f + 1e-6f) << x;
  pop->overshoot = 1.7f;
  float largest = 0.0f;
  // The peak lies somewhere between the two ends, where the scale is already fixed, so the curve
  // is searched in steps of 0.01.
  for (float x = 0.0f; x <= 1.0f; x += 0.01f) largest = std::max(largest, pop->ScaleAt(x));
  EXPECT_GT(largest, 1.05f);
}

TEST(Fireworks, OneStaysFiveSecondsAtItsPointThoughTheGameMovesOn) {
  TestGame g;
  PlayToIngame(g);
  g.Flow().GameProgressionChange(GP::Clear);
  // The clear may have set off fireworks of its own, so the test checks for one more and not for
  // exactly one.
  const std::size_t before = Fireworks(g.Scene()).size();
  const Vec3 point(3.0f, 2.0f, -7.0f);
  ParticleManager::Instance()->FireWorkParticleOn(point);
  const auto now = Fireworks(g.Scene());
  ASSERT_EQ(now.size(), before + 1);
  const Ref<SceneObject> firework = now.back();
  EXPECT_EQ(firework->Position(), point);
  const double started = g.Scene().Time();
  // Runs to a time counted from the launch, not for a further span: runTo(4.9) after runTo(0.2)
  // steps about 4.7 seconds.
  auto runTo = [&](double seconds) {
    while (g.Scene().Time() - started < seconds) g.Frame();
  };
  runTo(0.2);
  ASSERT_TRUE(firework);
  bool sparks = false;
  // One playing player is enough here; that each of them starts is checked in a later test.
  for (auto* p : firework->GetComponentsInChildren<platform::ParticlePlayer>()) sparks = sparks || p->IsPlaying();
  EXPECT_TRUE(sparks) << "it plays";
  runTo(4.9);
  ASSERT_TRUE(firework) << "the clear show moving on leaves it alone";
  EXPECT_EQ(firework->Position(), point);
  runTo(5.1);
  EXPECT_FALSE(firework) << "removed after its five seconds";
}

// A quick press of NEXT leaves the clear behind: its fireworks go with it, instead of
// burning on into the fade and over the next block.
TEST(Fireworks, NextRemovesTheClearsFireworksAtOnce) {
  TestGame g;
  PlayToIngame(g);
  g.Flow().GameProgressionChange(GP::Clear);
  ASSERT_TRUE(g.RunUntil(GP::ClearPerformanceComplete));
  // Held as Refs because the plain pointers from Fireworks could not be tested once their objects
  // are removed.
  std::vector<Ref<SceneObject>> playing;
  for (SceneObject* f : Fireworks(g.Scene())) playing.emplace_back(f);
  ASSERT_FALSE(playing.empty()) << "the clear show set some off";
  g.Flow().OnClickedGoInitializeButton();
  // The removal is given one frame to take effect, unlike the picture's, which is checked right
  // after the call.
  g.Frame();
  for (const auto& f : playing) EXPECT_FALSE(f);
  EXPECT_TRUE(Fireworks(g.Scene()).empty());
  // A firework set off afterwards lives its five seconds again.
  ParticleManager::Instance()->FireWorkParticleOn(Vec3(0.0f));
  // Exactly one: the new firework is there although NEXT has just cleared the others, and none of
  // those is left beside it.
  ASSERT_EQ(Fireworks(g.Scene()).size(), 1u);
}

TEST(Fireworks, EveryPlayerOfTheCopyIsStartedAndThrowsAroundThePoint) {
  TestGame g;
  g.Frame();
  const Vec3 point(0.0f, 8.81f, -20.0f);
  ParticleManager::Instance()->FireWorkParticleOn(point);
  const Ref<SceneObject> firework = Fireworks(g.Scene()).back();
  const auto players = firework->GetComponentsInChildren<platform::ParticlePlayer>();
  ASSERT_FALSE(players.empty());
  // One second into the five, when every player must still be running.
  g.Frames(kFps);
  for (const auto* p : players) {
    EXPECT_TRUE(p->IsPlaying());
    // Particles are compared in world space because the point is a world position; a spark may be
    // up to 20 units away from it.
    for (const auto& particle : p->Particles())
      EXPECT_LT(glm::length(p->WorldPositionOf(particle) - point), 20.0f) << "sparks fly near the point";
  }
}

namespace {

// The result is empty when the edited scene loads, so the test first asserts that there is an
// error.
std::optional<platform::ContentError> LoadError(const std::function<void(nlohmann::json&)>& edit) {
  return coretest::SceneLoadError("broken-show", edit);
}

using coretest::EndsWith;

}  // namespace

TEST(ComplimentContent, MissingOrEmptyListsAndWrongTemplatesAreRefusedNamingTheField) {
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> edit;
    const char* field;
    const char* named = "";  // another file the message names (a template that is wrong)
  };
  // Three kinds of damage: a field erased, a list emptied, and a template of the wrong sort. The
  // wrong ones are real templates of other objects, so the refusal must come from the component
  // they lack and not from a file that cannot be found.
  const std::vector<Case> cases = {
      {"no pictures", [](nlohmann::json& s) { Compliments(s).erase("complimentSprites"); }, "/complimentSprites"},
      {"empty pictures", [](nlohmann::json& s) { Compliments(s)["complimentSprites"] = nlohmann::json::array(); },
       "/complimentSprites"},
      {"no picture popup", [](nlohmann::json& s) { Compliments(s).erase("complimentImageTemplate"); },
       "/complimentImageTemplate"},
      {"picture popup without an image",
       [](nlohmann::json& s) { Compliments(s)["complimentImageTemplate"] = "ui/compliment-text.json"; },
       "/complimentImageTemplate", "the template 'ui/compliment-text.json' has no UiImage"},
      {"no text popup", [](nlohmann::json& s) { Compliments(s).erase("TextPopUpTemplate"); }, "/TextPopUpTemplate"},
      {"text popup without a text",
       [](nlohmann::json& s) { Compliments(s)["TextPopUpTemplate"] = "ui/compliment-picture.json"; },
       "/TextPopUpTemplate", "the template 'ui/compliment-picture.json' has no UiText"},
      {"no canvas", [](nlohmann::json& s) { Compliments(s).erase("thisCanvas"); }, "/thisCanvas"},
      {"empty texts", [](nlohmann::json& s) { ComplimentOption(s)["complimentMent"] = nlohmann::json::array(); },
       "/complimentOption/complimentMent"},
      {"no firework", [](nlohmann::json& s) { Particles(s).erase("fireWorkTemplate"); }, "/fireWorkTemplate"},
      {"firework without particles",
       [](nlohmann::json& s) { Particles(s)["fireWorkTemplate"] = "ui/compliment-text.json"; }, "/fireWorkTemplate",
       "the template 'ui/compliment-text.json' has no ParticlePlayer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto error = LoadError(c.edit);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->File(), "scene.json");
    // Only the end of the path is compared, so the place of the component within the scene may
    // change without breaking the table.
    EXPECT_TRUE(EndsWith(error->JsonPath(), c.field)) << error->what();
    EXPECT_NE(std::string(error->what()).find(c.named), std::string::npos) << error->what();
  }
}
