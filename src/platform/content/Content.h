// The content folder: resolves relative paths inside it (never outside), loads and
// caches JSON documents, templates, materials, meshes, sprites and fonts by path.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content/ContentError.h"

namespace platform {

class ObjectTemplate;
class ComponentRegistry;
struct Material;
class Mesh;
struct Sprite;

class Content {
 public:
  // `root` is the content folder; `generated` holds build outputs (rasterised art,
  // fonts) that content refers to like any other file; may be empty.
  Content(std::filesystem::path root, std::filesystem::path generated, const ComponentRegistry& registry);
  ~Content();

  const std::filesystem::path& Root() const { return root_; }
  const ComponentRegistry& Registry() const { return registry_; }

  // A path relative to the content root ("stages/a.json") or to `fromFile` ("./b.json").
  // Throws ContentError (naming fromFile and jsonPath) when it would leave the content
  // folder or the file does not exist.
  std::filesystem::path Resolve(const std::string& ref, const std::string& fromFile = {},
                                const std::string& jsonPath = {}) const;
  // The content-relative name of what Resolve finds ("stages/a.json"), which is how
  // every cache and message names a file.
  const std::string& ResolveName(const std::string& ref, const std::string& fromFile = {},
                                 const std::string& jsonPath = {}) const;
  // Content-relative name of a resolved path, as used in messages ("stages/a.json").
  std::string RelativeName(const std::filesystem::path& p) const;

  // Every loader below takes a path relative to the content root and caches by it.
  // JSON files may hold // and /* */ comments; parse errors name line and column.
  const nlohmann::json& Json(const std::string& relFile);
  // Checks the whole tree at load (fields of objects, component types, nested
  // templates, include cycles); component fields are read when instantiated.
  std::shared_ptr<ObjectTemplate> Template(const std::string& relFile);
  std::shared_ptr<Material> GetMaterial(const std::string& relFile);
  // "builtin:cube", "builtin:quad", or a voxel model file (*.voxels).
  std::shared_ptr<Mesh> GetMesh(const std::string& ref);
  // A .png of the content folder, or a .svg whose PNG the build rasterised into the
  // generated folder under the same relative path. The sprite's size is in the SVG's
  // units whatever scale the build drew it at (the build records it beside the PNG).
  std::shared_ptr<Sprite> GetSprite(const std::string& relFile);
  // "display" -> <generated>/fonts/display.ttf; throws when the build did not copy it.
  std::filesystem::path FontFile(const std::string& name) const;
  const std::filesystem::path& Generated() const { return generated_; }
  // Templates being read right now, outermost first (an include of one is a cycle).
  const std::vector<std::string>& TemplatesLoading() const { return templatesLoading_; }

  // Every template of a folder ("Stage"), non-recursive: the regular *.json files whose
  // names do not start with '.', in byte-wise order of their file names.
  std::vector<std::shared_ptr<ObjectTemplate>> LoadFolder(const std::string& folder);

 private:
  std::string ReadText(const std::filesystem::path& file, const std::string& relName) const;

  std::filesystem::path root_, generated_;
  const ComponentRegistry& registry_;
  std::map<std::string, nlohmann::json> json_;
  std::map<std::string, std::shared_ptr<ObjectTemplate>> templates_;
  std::map<std::string, std::shared_ptr<Material>> materials_;
  std::map<std::string, std::shared_ptr<Mesh>> meshes_;
  std::map<std::string, std::shared_ptr<Sprite>> sprites_;
  struct ResolvedPath {
    std::filesystem::path path;
    std::string name;
  };
  mutable std::map<std::string, ResolvedPath> resolved_;  // "<from folder>\n<ref>" -> file
  // A packed content folder (the browser build's download) leaves the SVG sources out
  // and lists, in packed-art.txt, those whose pictures the build drew into generated/.
  std::set<std::string> packedArt_;
  std::vector<std::string> templatesLoading_;  // include-cycle guard, outermost first
};

}  // namespace platform
