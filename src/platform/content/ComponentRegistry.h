// Component types by name, so content can create game components, plus parameterless
// operations by name, so buttons in content can call them. Marker types are accepted
// in content and create nothing.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/SceneObject.h"

namespace platform {

class Component;
class FieldReader;

class ComponentRegistry {
 public:
  using Factory = std::function<Component*(SceneObject&, FieldReader&)>;

  // T needs `void Load(FieldReader&)` (may be empty); it runs before OnCreate.
  template <class T>
  void Register(const std::string& name) {
    factories_[name] = [](SceneObject& o, FieldReader& r) -> Component* {
      T* c = o.AddComponent<T>();
      c->Load(r);
      return c;
    };
  }
  void RegisterMarker(const std::string& name) { markers_.insert(name); }
  template <class T>
  void RegisterOperation(const std::string& typeName, const std::string& op, void (T::*fn)()) {
    operations_[typeName + "." + op] = [fn](Component* c) { (static_cast<T*>(c)->*fn)(); };
  }

  const Factory* Find(const std::string& name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : &it->second;
  }
  bool IsMarker(const std::string& name) const { return markers_.count(name) != 0; }
  const std::function<void(Component*)>* Operation(const std::string& typeName, const std::string& op) const {
    auto it = operations_.find(typeName + "." + op);
    return it == operations_.end() ? nullptr : &it->second;
  }
  // Every registered type and marker name, sorted (for messages).
  std::vector<std::string> TypeNames() const {
    std::vector<std::string> out;
    for (const auto& f : factories_) out.push_back(f.first);
    out.insert(out.end(), markers_.begin(), markers_.end());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Registers the platform's own components (colliders, renderers, UI, cameras...).
  void RegisterPlatformTypes();

 private:
  std::map<std::string, Factory> factories_;
  std::set<std::string> markers_;
  std::map<std::string, std::function<void(Component*)>> operations_;
};

}  // namespace platform
