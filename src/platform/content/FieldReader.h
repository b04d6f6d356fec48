// Reads one component's fields from its JSON object, naming file and JSON path in every
// error. References to scene objects and components are resolved once the whole tree
// (scene or template instance) exists, so they may point forward.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/content/ContentError.h"

namespace platform {

class Content;
class ObjectTemplate;
class SceneObject;
struct Material;
class Mesh;
struct Sprite;

namespace detail {
// "MeshRenderer" for platform::MeshRenderer: how content names component types.
std::string ReadableTypeName(const std::type_info& t);
}  // namespace detail

class FieldReader {
 public:
  using Fixup = std::function<void()>;
  FieldReader(Content& content, const nlohmann::json& node, std::string file, std::string path,
              SceneObject* self, SceneObject* treeRoot, std::vector<Fixup>* fixups);

  // Every key asked for (by Has or any read) counts as known to the component; after
  // its Load the template reports any other key as unknown (CheckUnknownFields). So
  // read fields through the reader, or ask Has first when reading Node() directly.
  bool Has(const std::string& key) const;
  // Required fields throw when missing or of the wrong type; Opt* keep the default.
  float Float(const std::string& key) const;
  int Int(const std::string& key) const;
  bool Bool(const std::string& key) const;
  std::string String(const std::string& key) const;
  Vec2 Vector2(const std::string& key) const;
  Vec3 Vector3(const std::string& key) const;
  Rgba8 Color(const std::string& key) const;  // "#rrggbb", "#rrggbbaa" or [r,g,b,a] 0..255
  void Opt(const std::string& key, float& v) const;
  void Opt(const std::string& key, int& v) const;
  void Opt(const std::string& key, bool& v) const;
  void Opt(const std::string& key, std::string& v) const;
  void Opt(const std::string& key, Vec2& v) const;
  void Opt(const std::string& key, Vec3& v) const;
  void Opt(const std::string& key, Rgba8& v) const;
  std::vector<std::string> StringArray(const std::string& key) const;
  std::vector<Vec3> Vector3Array(const std::string& key) const;
  // Enumerations by name: {"normal", 0}, {"winter", 1}, ... also accepts the number.
  int Enum(const std::string& key, const std::vector<std::string>& names) const;

  // Assets by path.
  std::shared_ptr<ObjectTemplate> Template(const std::string& key) const;
  std::vector<std::shared_ptr<ObjectTemplate>> TemplateArray(const std::string& key) const;
  std::shared_ptr<Material> MaterialRef(const std::string& key) const;
  std::shared_ptr<Mesh> MeshRef(const std::string& key) const;
  std::shared_ptr<Sprite> SpriteRef(const std::string& key) const;
  std::vector<std::shared_ptr<Sprite>> SpriteArray(const std::string& key) const;

  // An object of the tree by path from the tree's root ("Canvas/Strip/Title"), or
  // "." for the object itself; null in JSON for none. Filled after the tree is built.
  // A path is looked up, in this order: as child names below the tree's root
  // ("Strip/Title"); from the root itself, its name first ("Canvas/Strip/Title"; the
  // name in its own file counts too, for nested templates renamed by their entry);
  // in scene files, from any top-level object of the scene. Every step names a
  // direct child. `out` must outlive the tree's build (a field of the component).
  void ObjectRef(const std::string& key, Ref<SceneObject>& out, bool required = true);
  void ObjectRefArray(const std::string& key, std::vector<Ref<SceneObject>>& out);
  // A component of type T on the object so named; the error names T when it is absent.
  template <class T>
  void ComponentRef(const std::string& key, Ref<T>& out, bool required = true);
  template <class T>
  void ComponentRefArray(const std::string& key, std::vector<Ref<T>>& out);

  // A nested record ("stageOption": {...}) or an array of records.
  FieldReader Sub(const std::string& key) const;
  std::vector<FieldReader> SubArray(const std::string& key) const;

  [[noreturn]] void Fail(const std::string& key, const std::string& what) const;
  std::string PathOf(const std::string& key) const { return path_ + "/" + key; }
  const std::string& File() const { return file_; }
  const nlohmann::json& Node() const { return node_; }
  Content& GetContent() const { return content_; }
  SceneObject* Self() const { return self_; }
  SceneObject* TreeRoot() const { return treeRoot_; }
  // Scene files may name top-level objects of the whole scene in references.
  void AllowScenePaths(bool allow) { scenePaths_ = allow; }
  // The roots of nested templates in the tree being built and the files they came from,
  // so an error about a referenced object can name the file that made it.
  using NestedFiles = std::unordered_map<const SceneObject*, const std::string*>;
  void SetNestedFiles(const NestedFiles* files) { nestedFiles_ = files; }
  // " (made by 'ui/x.json')" for an object inside a nested template, else "".
  std::string MadeBy(const SceneObject* o) const;
  // A referenced template that is not what this field needs: the error names this field
  // and the template's file, either of which may be the one to mend.
  [[noreturn]] void FailTemplate(const std::string& key, const std::string& templateFile, const std::string& what) const;
  // Throws ContentError for the first key of this record, or of any record reached by
  // Sub/SubArray, that no read asked for; keys starting with '_' are comments.
  // `ignore` names keys of this record the caller handles itself ("type").
  void CheckUnknownFields(const std::vector<std::string>& ignore = {}) const;
  // Off once a record has passed the check: the same record reads the same keys.
  void TrackFields(bool track);

 private:
  const nlohmann::json& Get(const std::string& key) const;
  // The object path a reference field holds, checked (absent and not required: none),
  // and the paths of an array of them; they keep JSON out of the templates above.
  std::optional<std::string> ReferencePath(const std::string& key, bool required, const std::type_info& type) const;
  std::vector<std::string> ReferencePaths(const std::string& key) const;
  SceneObject* ResolveObject(const std::string& path, const std::string& key) const;
  template <class T>
  static T* ComponentOn(SceneObject* o);

  Content& content_;
  const nlohmann::json& node_;
  std::string file_, path_;
  SceneObject* self_;
  SceneObject* treeRoot_;
  std::string treeRootName_;  // as built: a nested template's root may be renamed later
  std::vector<Fixup>* fixups_;
  bool scenePaths_ = false;
  const NestedFiles* nestedFiles_ = nullptr;
  // Shared by a reader, its copies and its Sub readers.
  struct Usage {
    std::set<std::string> asked;  // JSON paths of keys asked for
    std::vector<std::pair<std::string, const nlohmann::json*>> records;  // path, record
  };
  std::shared_ptr<Usage> usage_;
};

}  // namespace platform

#include "platform/SceneObject.h"

namespace platform {

template <class T>
T* FieldReader::ComponentOn(SceneObject* o) {
  return o ? o->GetComponent<T>() : nullptr;
}

template <class T>
void FieldReader::ComponentRef(const std::string& key, Ref<T>& out, bool required) {
  const std::optional<std::string> path = ReferencePath(key, required, typeid(T));
  if (!path) return;
  const std::string p = *path;
  FieldReader self = *this;
  fixups_->push_back([self, key, p, &out]() {
    SceneObject* o = self.ResolveObject(p, key);
    T* c = ComponentOn<T>(o);
    if (!c) self.Fail(key, "object '" + p + "'" + self.MadeBy(o) + " has no " + detail::ReadableTypeName(typeid(T)));
    out = Ref<T>(c);
  });
}

template <class T>
void FieldReader::ComponentRefArray(const std::string& key, std::vector<Ref<T>>& out) {
  const std::vector<std::string> paths = ReferencePaths(key);
  out.assign(paths.size(), Ref<T>());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string p = paths[i];
    FieldReader self = *this;
    std::string k = key + "/" + std::to_string(i);
    fixups_->push_back([self, k, p, &out, i]() {
      SceneObject* o = self.ResolveObject(p, k);
      T* c = ComponentOn<T>(o);
      if (!c) self.Fail(k, "object '" + p + "'" + self.MadeBy(o) + " has no " + detail::ReadableTypeName(typeid(T)));
      out[i] = Ref<T>(c);
    });
  }
}

}  // namespace platform
