// The stage catalogue on disk and its checks. The game reads the stored catalogue file
// the scene names; the editor command rebuilds that file from the "Stage" folder. Every
// record is checked when it is read, so a spawn never meets a missing entry, component
// or extent: a bad one is refused naming the file, the field and the reason.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/GameTypes.h"
#include "stages/StageData.h"

namespace platform {
class Content;
class Scene;
}

namespace unearth {

class StageCatalogue {
 public:
  // A scene of its own for building templates to look at them (one is not cheap to make,
  // with its physics world: the checks of one load share it). It is the current scene
  // only while a template is being built in it; otherwise the game's scene stays the one
  // managers find.
  class Scratch {
   public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    platform::Scene& Get() { return *scene_; }

   private:
    platform::Scene* previous_;
    std::unique_ptr<platform::Scene> scene_;
  };

  // The resource folder of the big stages, and where the stored catalogue lives (both
  // relative to the content folder).
  static constexpr const char* kFolder = "Stage";
  static constexpr const char* kFile = "stages/catalogue.json";

  // The records of `key` in `r`: an array of records, or the path of a catalogue file
  // ({"allStageData": [...]}). At least one record; each checked by CheckRecord.
  static std::vector<StageData> Read(const FieldReader& r, const std::string& key, Scratch& scratch);
  // Every template of the "Stage" folder in the loader's order, each carrying a Stage
  // component whose record is copied and checked.
  static std::vector<StageData> FromFolder(platform::Content& content);
  // The catalogue file for these records, content paths of every template.
  static nlohmann::json ToJson(const std::vector<StageData>& records);
  // Writes beside and renames, so a failed write leaves the old file whole.
  static void Write(const std::vector<StageData>& records, const std::filesystem::path& file);

  // Throws ContentError (file, `path` + field, reason) when the record cannot be played:
  // fewer than 5 small-stage or 4 soil templates; a buried object whose collider has no
  // extent along its largest axis; a boss answer object without a Stage component or
  // with fewer than 4 children; a layout without a SoilsParent, with children of its
  // own, or with a coordinate that is not finite. Each template is built once in
  // `scratch`, which also reads every component field.
  static void CheckRecord(platform::Content& content, const StageData& record, const std::string& file,
                          const std::string& path, Scratch& scratch);

  // Throws ContentError on `cubeField` or `distanceField` of `r` unless cubes of `cube`
  // set `distance` apart can be played: each on the soil layer (only it is dug), with a
  // renderer (the foundation test measures the drawn box) and a box collider, and the
  // six neighbour rays of a cube in a block, cast as the game casts them, each finding
  // the cube beside it. Without that no cube would hold another, and the whole block
  // would fall at the first support check.
  static void CheckSoilCube(const FieldReader& r, const std::string& cubeField, const std::string& distanceField,
                            const platform::ObjectTemplate& cube, float distance, Scratch& scratch);
};

}  // namespace unearth
