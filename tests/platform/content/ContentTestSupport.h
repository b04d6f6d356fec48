// A content folder of fixtures and a component that records what it read and when its
// creation hook ran.
#pragma once

#include <string>
#include <vector>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"
#include "platform/content/FieldReader.h"

namespace contenttest {

inline std::string FixtureRoot() { return std::string(UNEARTH_SOURCE_DIR) + "/tests/platform/content/fixtures"; }

struct Probe : platform::Component {
  int value = 0;
  std::string label;
  platform::Ref<platform::SceneObject> target;
  platform::Ref<Probe> peer;
  bool hasMesh = false;
  int subCount = 0;
  // What OnCreate saw: the hooks must run once the whole tree and its references exist.
  bool createdWithTarget = false;
  std::vector<std::string>* log = nullptr;

  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }

  void Load(platform::FieldReader& r) {
    r.Opt("value", value);
    r.Opt("label", label);
    r.ObjectRef("target", target, false);
    r.ComponentRef("peer", peer, false);
    if (r.Has("mesh")) hasMesh = r.MeshRef("mesh") != nullptr;
    if (r.Has("sub")) subCount = r.Sub("sub").Int("count");
  }
  void OnCreate() override {
    createdWithTarget = static_cast<bool>(target);
    Log().push_back(Object().Name() + ":" + std::to_string(value) + (target ? "->" + target->Name() : ""));
  }
};

// Counts engine notifications that arrive before its creation hook.
struct Listener : platform::Component {
  bool created = false;
  int early = 0;
  void Load(platform::FieldReader&) {}
  void OnCreate() override { created = true; }
  void OnOwnTransformChanged() override { early += created ? 0 : 1; }
  void OnHierarchyChanged() override { early += created ? 0 : 1; }
  void OnActiveChanged(bool) override { early += created ? 0 : 1; }
};

inline platform::ComponentRegistry& TestRegistry() {
  static platform::ComponentRegistry r = [] {
    platform::ComponentRegistry reg;
    reg.Register<Probe>("Probe");
    reg.Register<Listener>("Listener");
    reg.RegisterMarker("EditorNote");
    return reg;
  }();
  return r;
}

}  // namespace contenttest
