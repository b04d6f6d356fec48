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
// Every field is optional; a root without a name takes the file's stem. Keys starting
// with '_' are comments; any other unknown key is an error. A nested template entry
// may override name, position, rotation, scale, layer and active, nothing else.
// See docs/content-format.md.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Math.h"

namespace platform {

class Content;
class Scene;
class SceneObject;
class FieldReader;

class ObjectTemplate {
 public:
  // Checks the whole tree now and throws ContentError on the first problem. The template
  // reads `root` whenever it builds, so it must outlive the template (Content keeps the
  // documents it read for as long as it lives, and its templates with them).
  ObjectTemplate(Content& content, std::string file, const nlohmann::json& root);
  ~ObjectTemplate();
  ObjectTemplate(const ObjectTemplate&) = delete;
  ObjectTemplate& operator=(const ObjectTemplate&) = delete;

  const std::string& File() const { return file_; }
  const std::string& Name() const;
  const nlohmann::json& Json() const { return json_; }

  // Whether the root object carries a component (or marker) of this content type name,
  // without building anything; follows a root that is itself a nested template entry.
  bool HasRootComponent(const std::string& type) const;

  // Without parent, at the template's own placement.
  SceneObject* Instantiate(Scene& scene) const;
  // As a child, keeping the template's local placement relative to the new parent.
  SceneObject* Instantiate(Scene& scene, SceneObject* parent) const;
  // Without parent, at a world position and rotation.
  SceneObject* InstantiateAt(Scene& scene, const Vec3& position, const Quat& rotation) const;

  // Builds every root object of a scene file into the scene (one creation-hook pass).
  static void LoadScene(Scene& scene, Content& content, const std::string& relFile);

  // One object of the tree as read from the file, and the placement fields an entry
  // may override (internal to loading).
  struct Node;
  struct Placement;

 private:
  struct BuildContext;
  SceneObject* Make(Scene& scene, SceneObject* parent, const Vec3* position, const Quat* rotation) const;
  static SceneObject* Build(BuildContext& ctx, const Node& node, const std::string& file, SceneObject* parent,
                            SceneObject* treeRoot, bool scenePaths, const Placement* over);

  Content& content_;
  std::string file_;
  const nlohmann::json& json_;
  std::unique_ptr<Node> root_;
};

}  // namespace platform
