// The real game scene started on the boss stage of the fixture catalogue (four unit-cube
// pieces; an answer of four cube slots in a row, tests/play/fixtures/boss.json), headless
// at 60 frames per second, with a scripted pointer. The pieces are spread out along their
// row so that no two overlap on screen; the ground stands behind the slots for the
// pointer's ray to meet. The bodies are in tests/support/BossTestGame.cpp.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "PlayTestGame.h"
#include "core/GameProgressionManager.h"
#include "platform/physics/BoxCollider.h"

namespace bosstest {

using coretest::TestGame;
using platform::Ref;
using platform::SceneObject;
using platform::Vec2;
using platform::Vec3;
using playtest::Controller;
using playtest::PointerFrame;
using playtest::ScreenOf;

// The fixture content starting at the boss stage, with this speed rate of the puzzle.
coretest::fs::path BossContent(float speedRate = 2.0f);

struct Boss {
  std::vector<Ref<SceneObject>> pieces, slots;
  Ref<SceneObject> answer;
};

// Walks the flow to `ingame` on the boss stage and lets the camera settle on its look point.
Boss StartBoss(TestGame& g);

Vec2 ScreenOfObject(TestGame& g, const Ref<SceneObject>& o);

// A few frames of one finger held still.
void Hold(TestGame& g, Vec2 at, int frames = 1);
void Release(TestGame& g, Vec2 at);

// Frames with the pointer up until no flight runs (at most `limit`); how many it took.
int WaitFlight(TestGame& g, int limit = 200);

// Picks piece `i` up, drags it over screen point `to` for a few frames and lets go there.
void DragTo(TestGame& g, const Boss& b, std::size_t i, Vec2 to);

// Places piece `i` over its own slot and waits until it has flown in.
void Place(TestGame& g, const Boss& b, std::size_t i);

// The `puzzle` events so far.
std::vector<nlohmann::json> PuzzleEvents(const TestGame& g);

}  // namespace bosstest
