// The boss puzzle on the fixture boss: picking pieces up, the drop decision, the flights,
// the clear show, and the sequences that animate the assembled object.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "BossTestGame.h"
#include "core/Layers.h"
#include "platform/render/MeshRenderer.h"
#include "presentation/UiManager.h"

using namespace bosstest;
using unearth::GP;
using unearth::Layers;

namespace {

// A screen point over bare ground, well away from the pieces and the answer.
Vec2 EmptyGround(TestGame& g) { return ScreenOf(g, Vec3(-6.0f, 0.0f, -8.0f)); }

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

// Where the first piece is let go: anywhere at all.
class FirstPiece : public ::testing::TestWithParam<const char*> {};

TEST_P(FirstPiece, IsAcceptedWhereverItIsDroppedAndFliesIntoItsSlot) {
  TestGame g({}, BossContent());
  Boss b = StartBoss(g);
  const std::string where = GetParam();
  const Vec2 to = where == "own_slot"     ? ScreenOfObject(g, b.slots[2])
                  : where == "other_slot" ? ScreenOfObject(g, b.slots[0])
                                          : EmptyGround(g);
  DragTo(g, b, 2, to);
  EXPECT_EQ(Controller().bossClearCount, 1);
  EXPECT_EQ(b.pieces[2]->Layer(), Layers::ANSWER_LAYER);
  EXPECT_FALSE(Controller().selectedPart);
  EXPECT_FALSE(Controller().controllPartSeletedComplete);
  WaitFlight(g);
  ExpectNear(b.pieces[2]->Position(), b.slots[2]->Position());
  EXPECT_EQ(b.pieces[2]->LocalScale(), Vec3(1.5f));
  const auto events = PuzzleEvents(g);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["piece"], 2);
  EXPECT_EQ(events[0]["accepted"], true);
  EXPECT_EQ(events[0]["slot"], 2);
  // Placed: it can no longer be picked up.
  Hold(g, ScreenOfObject(g, b.pieces[2]), 3);
  EXPECT_FALSE(Controller().selectedPart);
}

INSTANTIATE_TEST_SUITE_P(Table, FirstPiece, ::testing::Values("own_slot", "other_slot", "bare_ground"));

struct LaterDrop {
  const char* name;
  int over;  // slot index the pointer lets go over; -1: bare ground
  bool accepted;
};

class LaterPiece : public ::testing::TestWithParam<LaterDrop> {};

TEST_P(LaterPiece, FliesInOnlyWhenItCoversItsOwnSlot) {
  const LaterDrop c = GetParam();
  TestGame g({}, BossContent());
  Boss b = StartBoss(g);
  Place(g, b, 0);
  const Vec3 startPos = b.pieces[1]->Position();
  const Vec3 startSize = b.pieces[1]->LocalScale();
  DragTo(g, b, 1, c.over < 0 ? EmptyGround(g) : ScreenOfObject(g, b.slots[static_cast<std::size_t>(c.over)]));
  const auto events = PuzzleEvents(g);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1]["piece"], 1);
  EXPECT_EQ(events[1]["accepted"], c.accepted);
  EXPECT_EQ(events[1]["slot"], 1);
  WaitFlight(g);
  if (c.accepted) {
    EXPECT_EQ(Controller().bossClearCount, 2);
    EXPECT_EQ(b.pieces[1]->Layer(), Layers::ANSWER_LAYER);
    ExpectNear(b.pieces[1]->Position(), b.slots[1]->Position());
    EXPECT_EQ(b.pieces[1]->LocalScale(), Vec3(1.5f));
    return;
  }
  EXPECT_EQ(Controller().bossClearCount, 1);
  EXPECT_EQ(b.pieces[1]->Layer(), Layers::PUZZLE_LAYER);
  ExpectNear(b.pieces[1]->Position(), startPos);
  EXPECT_EQ(b.pieces[1]->LocalScale(), startSize);
  // Back in the row, it can be picked up again and placed.
  Place(g, b, 1);
  EXPECT_EQ(Controller().bossClearCount, 2);
  EXPECT_EQ(b.pieces[1]->Layer(), Layers::ANSWER_LAYER);
}

INSTANTIATE_TEST_SUITE_P(Table, LaterPiece,
                         ::testing::Values(LaterDrop{"own_slot", 1, true}, LaterDrop{"other_slot", 3, false},
                                           LaterDrop{"placed_slot", 0, false},
                                           LaterDrop{"bare_ground", -1, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(BossPuzzle, CoveringItsSlotWithNothingUnderThePointerIsRejected) {
  TestGame g({}, BossContent());
  Boss b = StartBoss(g);
  Place(g, b, 0);
  // Without the ground nothing stands behind the slots: a pointer over the sky meets
  // nothing, and the held piece floats from the world origin toward the camera. With
  // slot 1 moved to the origin, the piece covers it all the same.
  platform::SceneObject* ground = g.Scene().FindByName("Ground");
  ASSERT_NE(ground, nullptr);
  ground->SetActive(false);
  b.answer->SetPosition(b.answer->Position() - b.slots[1]->Position());
  const Vec2 sky(360.0f, 1200.0f);
  Hold(g, ScreenOfObject(g, b.pieces[1]));
  ASSERT_EQ(Controller().selectedPart.get(), b.pieces[1].get());
  Hold(g, sky, 3);
  ExpectNear(b.pieces[1]->Position(), g.Scene().MainCamera()->Object().Position() * 0.38f, 1e-3f);
  EXPECT_TRUE(Controller().solvedDirection) << "the piece does not cover its slot";
  EXPECT_FALSE(Controller().targetPart);
  Release(g, sky);
  const auto events = PuzzleEvents(g);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1]["accepted"], false);
  WaitFlight(g);
  EXPECT_EQ(b.pieces[1]->Layer(), Layers::PUZZLE_LAYER);
  EXPECT_EQ(Controller().bossClearCount, 1);
}

TEST(BossPuzzle, PressBegunOnEmptySpacePicksThePieceTheFingerSlidesOnto) {
  TestGame g({}, BossContent());
  Boss b = StartBoss(g);
  // Straight up from below the piece, so the finger meets no other piece on the way.
  const Vec2 piece = ScreenOfObject(g, b.pieces[3]);
  const Vec2 empty = piece - Vec2(0.0f, 200.0f);
  Hold(g, empty, 5);
  EXPECT_FALSE(Controller().selectedPart);
  EXPECT_TRUE(Controller().sizeZoom);
  for (int k = 1; k <= 10; ++k) {
    Hold(g, platform::math::Lerp(empty, piece, 0.1f * static_cast<float>(k)));
    if (Controller().selectedPart) break;
  }
  EXPECT_EQ(Controller().selectedPart.get(), b.pieces[3].get());
  EXPECT_EQ(Controller().selectedPartIndex, 3);
  EXPECT_EQ(b.pieces[3]->Layer(), Layers::IGNORE_RAY);
}

TEST(BossPuzzle, PressDuringAFlightWaitsForItsEndThenPicksThePieceUnderTheFinger) {
  TestGame g({}, BossContent());
  Boss b = StartBoss(g);
  Place(g, b, 0);
  DragTo(g, b, 1, EmptyGround(g));  // rejected: flies back
  ASSERT_TRUE(Controller().isPerformancing);
  const Vec2 onPiece = ScreenOfObject(g, b.pieces[2]);
  int flightFrames = 0;
  while (Controller().isPerformancing && flightFrames < 200) {
    Hold(g, onPiece);
    ++flightFrames;
    if (Controller().isPerformancing) {
      EXPECT_FALSE(Controller().selectedPart);
      EXPECT_EQ(b.pieces[2]->Layer(), Layers::PUZZLE_LAYER);
    }
  }
  ASSERT_FALSE(Controller().isPerformancing);
  EXPECT_GT(flightFrames, 5);
  Hold(g, onPiece);
  EXPECT_EQ(Controller().selectedPart.get(), b.pieces[2].get());
}

TEST(BossPuzzle, APieceDestroyedWhileHeldIsLetGoAndAnotherCanBePicked) {
  TestGame g({}, BossContent());
  Boss b = StartBoss(g);
  Hold(g, ScreenOfObject(g, b.pieces[0]), 3);
  ASSERT_EQ(Controller().selectedPart.get(), b.pieces[0].get());
  g.Scene().Destroy(b.pieces[0].get());
  Hold(g, ScreenOfObject(g, b.pieces[1]));
  EXPECT_FALSE(Controller().controllPartSeletedComplete);
  Hold(g, ScreenOfObject(g, b.pieces[1]));
  EXPECT_EQ(Controller().selectedPart.get(), b.pieces[1].get());
}

TEST(BossPuzzle, AfterTheFourthPieceTheNextFrameShowsTheAssembledObjectAndClears) {
  TestGame g({}, BossContent());
  Boss b = StartBoss(g);
  for (std::size_t i = 0; i < 3; ++i) Place(g, b, i);
  EXPECT_EQ(Controller().bossClearCount, 3);
  const Vec3 answerAt = b.answer->Position();
  const Vec3 camera = g.Scene().MainCamera()->Object().Position();
  DragTo(g, b, 3, ScreenOfObject(g, b.slots[3]));
  EXPECT_EQ(Controller().bossClearCount, 4);
  ASSERT_TRUE(Controller().isPerformancing) << "the last piece should still be in flight";
  EXPECT_EQ(g.Gp(), GP::ingame);
  for (const auto& p : b.pieces) EXPECT_TRUE(p->ActiveSelf());
  EXPECT_EQ(playtest::CountEvents(g, "clear"), 0);

  const std::uint64_t showFrame = g.Scene().FrameCount() + 1;
  Release(g, Vec2(0.0f));
  for (const auto& p : b.pieces) EXPECT_FALSE(p->ActiveSelf()) << p->Name();
  for (const auto& s : b.slots) EXPECT_TRUE(s->GetComponent<platform::MeshRenderer>()->Enabled()) << s->Name();
  ExpectNear(b.answer->Position(), platform::math::Lerp(answerAt, camera, 0.38f), 1e-3f);
  // Set to 1, then the first step of the growth.
  EXPECT_NEAR(b.answer->LocalScale().x, 1.0025f, 1e-5f);
  auto* ui = unearth::UiManager::Instance();
  EXPECT_TRUE(ui->worldCanvasBacklight1->ActiveSelf());
  EXPECT_TRUE(ui->worldCanvasBacklight2->ActiveSelf());
  EXPECT_FALSE(ui->worldCanvasAssemble->ActiveSelf());
  EXPECT_TRUE(ui->worldCanvasFilm->ActiveSelf());
  EXPECT_NE(g.Gp(), GP::ingame);
  EXPECT_EQ(g.EnteredAt("Clear"), static_cast<long long>(showFrame));
  long long clearAt = -1;
  for (const auto& j : g.Trace())
    if (j["event"] == "clear") clearAt = j["frame"];
  EXPECT_EQ(clearAt, static_cast<long long>(showFrame));
  // The saved stage moved on to the next big stage.
  EXPECT_EQ(g.Prefs().Get("RecentBigStage", -1), 1);
  EXPECT_EQ(g.Prefs().Get("RecentSmallStage", -1), 0);
  // The controller is idle from now on: the show ran once.
  g.Frames(5);
  EXPECT_EQ(playtest::CountEvents(g, "clear"), 1);
}

struct SpeedCase {
  float rate;
  int flightFrames;  // frames after the drop frame until the flight is over
  int zoomFrames;    // held frames until a held piece is at unit scale
};

class PuzzleSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(PuzzleSpeed, RateScalesTheFlightAndTheZoom) {
  const SpeedCase c = GetParam();
  TestGame g({}, BossContent(c.rate));
  Boss b = StartBoss(g);
  const Vec2 at = ScreenOfObject(g, b.pieces[0]);
  int zoom = 0;
  while (zoom < 200) {
    Hold(g, at);
    ++zoom;
    if (Controller().bossControllZoomDeltime >= 1.0f) break;
  }
  EXPECT_NEAR(zoom, c.zoomFrames, 1);
  EXPECT_EQ(b.pieces[0]->LocalScale(), Vec3(1.0f));
  // Still at unit scale, however long it is held after.
  Hold(g, at, 10);
  EXPECT_EQ(b.pieces[0]->LocalScale(), Vec3(1.0f));
  Release(g, at);
  ASSERT_TRUE(Controller().isPerformancing);
  EXPECT_NEAR(WaitFlight(g), c.flightFrames, 1);
}

// At 60 frames a second: rate 1 flies for about half a second and zooms in one, rate 2 in half that.
INSTANTIATE_TEST_SUITE_P(Table, PuzzleSpeed, ::testing::Values(SpeedCase{1.0f, 30, 60}, SpeedCase{2.0f, 15, 30}));

class BigUp : public ::testing::TestWithParam<float> {};

TEST_P(BigUp, GrowsTowardATenthMoreAndStopsAfter24StepsAt95Percent) {
  const float start = GetParam();
  TestGame g({}, BossContent());
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  Ref<SceneObject> o = g.Scene().CreateObject("grown");
  o->SetLocalScale(Vec3(start));
  Controller().StartSequence(Controller().BigUpTarget(o));
  std::vector<float> seen{o->LocalScale().x};
  for (int f = 0; f < 40; ++f) {
    g.Frame();
    seen.push_back(o->LocalScale().x);
  }
  int steps = 0;
  float last = start;
  for (float s : seen) {
    if (s != last) ++steps;
    last = s;
  }
  EXPECT_EQ(steps, 24);
  EXPECT_GE(last, 0.95f * 1.1f * start);
  EXPECT_LT(seen[22], 0.95f * 1.1f * start);  // after 23 steps, not there yet
  EXPECT_EQ(seen[23], last);
}

INSTANTIATE_TEST_SUITE_P(Table, BigUp, ::testing::Values(1.0f, 2.5f));

TEST(BossPuzzle, AnswerRotateTurnsAboutItsOwnUpAxisWhileTheObjectLives) {
  TestGame g({}, BossContent());
  StartBoss(g);
  Ref<SceneObject> o = g.Scene().CreateObject("spun");
  o->SetLocalRotation(platform::math::Euler(30.0f, 10.0f, 0.0f));
  const platform::Quat start = o->LocalRotation();
  const Vec3 up = o->Up();
  Controller().StartSequence(Controller().AnswerRotate(o));
  for (int f = 1; f <= 100; ++f) {
    g.Frame();
    // The first turn at once, then one a frame; the own up axis stays put.
    ASSERT_NEAR(platform::math::Angle(start, o->LocalRotation()), 0.6f * static_cast<float>(f + 1), 0.02f) << f;
    ASSERT_NEAR(glm::length(o->Up() - up), 0.0f, 1e-4f);
  }
  // Nothing else starts or ends a sequence in these frames: the spin is the one that goes.
  const std::size_t sequences = g.Scene().GetScheduler().Count();
  g.Scene().Destroy(o.get());
  g.Frames(2);
  EXPECT_EQ(g.Scene().GetScheduler().Count(), sequences - 1);
}
