// The real game scene, headless at a fixed 60 frames per second, brought to `ingame` on
// a small test block of soil cubes that the test builds itself, with a scripted pointer.
// The bodies are in tests/support/PlayTestGame.cpp.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/CoreTestGame.h"
#include "core/Layers.h"
#include "platform/Math.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiInput.h"
#include "play/IngameControllManager.h"
#include "soil/MyPhysics.h"
#include "stages/StageManager.h"

namespace playtest {

using coretest::TestGame;
using platform::SceneObject;
using platform::Vec2;
using platform::Vec3;

// A cube of n x n x n soil cubes 0.3 apart, standing on the ground at the origin.
struct TestBlock {
  SceneObject* parent = nullptr;
  std::vector<SceneObject*> cubes;
  Vec3 centre{0.0f};
};

TestBlock BuildBlock(platform::Scene& scene, int n, float spacing = 0.3f);

// One frame with this pointer sample, fed the way the frame loop feeds it (the UI takes
// its share of the press first).
void PointerFrame(TestGame& g, bool held, Vec2 position);

inline unearth::IngameControllManager& Controller() { return *unearth::IngameControllManager::Instance(); }

Vec2 ScreenOf(TestGame& g, Vec3 world);

// Walks the flow to `ingame` on stage (0, 0) and swaps whatever the stage spawned for a
// test block; every cube of it must be dug unless `mustDig` says which. The aim is put
// over the block's centre.
TestBlock StartOnTestBlock(TestGame& g, int n = 6, std::vector<int> mustDig = {});

int CountEvents(const TestGame& g, const std::string& event);

// The content with one ingameManagerOption value changed.
coretest::fs::path WithIngameOption(const std::string& name, const std::string& key, const nlohmann::json& value);

}  // namespace playtest
