// A bare scene for the soil tests: a ground plane, a trash box and a soil manager, and
// cubes of 0.3 placed by cube coordinates (bottom layer resting on the ground), each with
// its record and neighbour rays already cast.
#pragma once

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "core/Layers.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "soil/MyPhysics.h"
#include "soil/SoilsManager.h"
#include "stages/TrashBox.h"

namespace soiltest {

using platform::SceneObject;
using platform::Vec3;

struct Cell {
  int x, y, z;
  bool operator<(const Cell& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
};

class SoilBlock {
 public:
  explicit SoilBlock(std::uint64_t seed = 11) : scene_(std::make_unique<platform::Scene>()) {
    scene_->App().SetQuiet(true);
    scene_->Seed(seed);
    SceneObject* ground = scene_->CreateObject("Ground");
    ground->SetPosition(Vec3(0, -0.5f, 0));
    ground->SetLayer(unearth::Layers::PLANE_LAYER);
    ground->AddComponent<platform::BoxCollider>()->SetSize(Vec3(50, 1, 50));
    trash = scene_->CreateObject("TrashBox")->AddComponent<unearth::TrashBox>();
    soils = scene_->CreateObject("SoilsManager")->AddComponent<unearth::SoilsManager>();
    parent = scene_->CreateObject("block");
  }

  // Cubes at (x, y + 0.5, z) x 0.3, so the bottom layer's centres stand 0.15 above the ground.
  void Add(const std::vector<Cell>& cells) {
    for (const Cell& c : cells) {
      SceneObject* o = scene_->CreateObject("cube", parent);
      o->SetPosition(Vec3(c.x, c.y + 0.5f, c.z) * 0.3f);
      o->SetLayer(unearth::Layers::SOIL_LAYER);
      o->AddComponent<platform::BoxCollider>()->SetSize(Vec3(0.3f));
      at[c] = o->AddComponent<unearth::MyPhysics>();
    }
  }
  void Box(int x0, int y0, int z0, int x1, int y1, int z1) {
    std::vector<Cell> cells;
    for (int y = y0; y <= y1; ++y)
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) cells.push_back({x, y, z});
    Add(cells);
  }
  void CastRays() {
    for (auto& [cell, p] : at) p->GetInfoThisCubeSoil();
  }
  unearth::MyPhysics* operator()(int x, int y, int z) {
    auto it = at.find({x, y, z});
    return it == at.end() ? nullptr : it->second;
  }
  SceneObject* Obj(int x, int y, int z) { return &(*this)(x, y, z)->Object(); }
  void Register() { soils->SoilsRegist(parent); }
  void Frame(float dt = 1.0f / 60.0f) { scene_->RunFrame(dt); }
  platform::Scene& Scene() { return *scene_; }
  bool Parked(unearth::MyPhysics* p) { return p->Object().Parent() == &trash->Object() && !p->Object().ActiveSelf(); }

  std::unique_ptr<platform::Scene> scene_;
  unearth::TrashBox* trash = nullptr;
  unearth::SoilsManager* soils = nullptr;
  SceneObject* parent = nullptr;
  std::map<Cell, unearth::MyPhysics*> at;
};

}  // namespace soiltest
