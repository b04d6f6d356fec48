// A tree of named objects with placement, layer, active flag and components, read from
// a JSON file under content/. Instantiating builds the tree, reads every component's
// fields, resolves references, then runs the new components' creation hooks.
//
// File format:
//   { "name": "Root", "position": [x,y,z], "rotation": [ex,ey,ez] (Euler degrees),
//     "scale": [x,y,z] or s, "layer": 8, "active": true,
//     "components": [ {"type": "BoxCollider", "size": [1,1,1]}, ... ],
//     "children": [ {...}, {"template": "other.json", "name": ..., overrides...} ] }
// A scene file has "objects": [ ... ] instead of one root.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Math.h"

namespace platform {

class Content;
class Scene;
class SceneObject;

class ObjectTemplate {
 public:
  ObjectTemplate(Content& content, std::string file, const nlohmann::json& root);
  const std::string& File() const { return file_; }
  const std::string& Name() const;
  const nlohmann::json& Json() const { return json_; }

  // Without parent, at the template's own placement.
  SceneObject* Instantiate(Scene& scene) const;
  // As a child, keeping the template's local placement relative to the new parent.
  SceneObject* Instantiate(Scene& scene, SceneObject* parent) const;
  // Without parent, at a world position and rotation.
  SceneObject* InstantiateAt(Scene& scene, const Vec3& position, const Quat& rotation) const;

  // Builds every root object of a scene file into the scene (one creation-hook pass).
  static void LoadScene(Scene& scene, Content& content, const std::string& relFile);

 private:
  Content& content_;
  std::string file_;
  nlohmann::json json_;
};

}  // namespace platform
