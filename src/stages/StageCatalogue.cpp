/*
 * Turns stored JSON or a folder of stage templates into checked StageData records, and turns such
 * records back into one JSON file. Read and FromFolder both pass each record through CheckRecord,
 * which builds its templates in a scratch scene and inspects the resulting objects; a failed check
 * throws, so a caller gets the whole list or none. CheckSoilCube uses the same kind of scene to
 * test the cube and its spacing with real rays. ToJson stores template paths under the keys
 * StageData::Load reads, so what Write puts on disk can be read back.
 */
#include "stages/StageCatalogue.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "platform/Scene.h"
#include "platform/content/Content.h"
#include "platform/content/ContentError.h"
#include "platform/content/FieldReader.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/MeshRenderer.h"
#include "core/Layers.h"
#include "soil/MyPhysics.h"
#include "stages/Resizing.h"
#include "stages/SoilsParent.h"
#include "stages/Stage.h"

namespace unearth {

using platform::kAllLayers;
using platform::LayerMask;

namespace {

// Doubles as the index of the boss answer: entries 0 to 3 are the dig stages, so
// smallStageTemplate[kDigStages] is entry 4.
constexpr std::size_t kDigStages = 4;      // small stages 0 to 3
constexpr std::size_t kSmallTemplates = 5;  // and the boss answer

// Makes `scene` the current one for as long as it lives.
class Building {
 public:
  // The old current scene is stored in the initializer, before the body replaces it.
  explicit Building(platform::Scene& scene) : previous_(platform::Scene::Current()) { platform::Scene::SetCurrent(&scene); }
  // Runs during unwinding too, so a check that throws halfway still gives the current scene back.
  ~Building() { platform::Scene::SetCurrent(previous_); }
  Building(const Building&) = delete;
  Building& operator=(const Building&) = delete;

 private:
  platform::Scene* previous_;
};

// Index("soilTemplate", 2) gives "soilTemplate/2", which the callers append to the path of the
// record.
std::string Index(const std::string& field, std::size_t i) { return field + "/" + std::to_string(i); }

// JSON path of the Stage record in a stage template, for messages.
std::string StageDataPath(const platform::ObjectTemplate& t) {
  // For a Stage that is the second component the result is "/components/1/p_StageData". Without a
  // component list, or without a Stage in it, the message points at "/components" as a whole.
  const auto& j = t.Json();
  // The const operator[] of the JSON library requires the key to exist, so contains is asked
  // first.
  if (j.is_object() && j.contains("components") && j["components"].is_array())
    for (std::size_t i = 0; i < j["components"].size(); ++i) {
      const auto& c = j["components"][i];
      if (c.is_object() && c.value("type", std::string()) == "Stage")
        return "/components/" + std::to_string(i) + "/p_StageData";
    }
  return "/components";
}

}  // namespace

// previous_ is declared before scene_, so it is read before the new scene is constructed. The body
// then sets it again, undoing any change the construction made to the current scene.
StageCatalogue::Scratch::Scratch()
    : previous_(platform::Scene::Current()), scene_(std::make_unique<platform::Scene>()) {
  platform::Scene::SetCurrent(previous_);
}

StageCatalogue::Scratch::~Scratch() {
  // Destroyed by hand so that the teardown is over before the current scene is restored; left to
  // the member's own destructor, it would come after that.
  scene_.reset();
  platform::Scene::SetCurrent(previous_);
}

// The two counts are tested first because the loops below index both lists without further checks.
// Objects built here are not destroyed one by one: they stay in the scratch scene until it goes.
void StageCatalogue::CheckRecord(platform::Content& content, const StageData& record, const std::string& file,
                                 const std::string& path, Scratch& scratch) {
  platform::Scene& scene = scratch.Get();
  // Leaves by exception, so the code after each call may rely on the condition it tested.
  auto fail = [&](const std::string& field, const std::string& what) {
    throw platform::ContentError(file, path + "/" + field, what);
  };
  // A minimum, not an exact count: longer lists pass, and only the first 5 entries are built and
  // checked.
  if (record.smallStageTemplate.size() < kSmallTemplates)
    fail("smallStageTemplate", "expected 5 templates (the buried objects of small stages 0 to 3 and the boss answer), found " +
                                   std::to_string(record.smallStageTemplate.size()));
  if (record.soilTemplate.size() < kDigStages)
    fail("soilTemplate",
         "expected 4 soil layouts (small stages 0 to 3), found " + std::to_string(record.soilTemplate.size()));
  (void)content;

  Building building(scene);
  for (std::size_t i = 0; i < kDigStages; ++i) {
    const auto& t = record.smallStageTemplate[i];
    platform::SceneObject* o = t->Instantiate(scene);
    // As the spawn does: the resizer brings a fitted collider when there is none.
    o->AddComponent<Resizing>();
    const BoxCollider* box = o->GetComponent<BoxCollider>();
    // Indexes the bounds and the letters "xyz" alike: with a collider size of (1, 3, 2) the axis
    // is 1 and the message says y.
    const int axis = static_cast<int>(Resizing::LargestAxis(box->Size()));
    const Bounds b = box->WorldBounds();
    const float extent = b.max[axis] - b.min[axis];
    // Written as a negated comparison so that NaN fails as well as zero and negative values; the
    // second test refuses infinity.
    if (!(extent > 0.0f) || !math::IsFinite(extent))
      fail(Index("smallStageTemplate", i), "the box collider of '" + t->File() + "' has no extent along its " +
                                               std::string(1, "xyz"[axis]) +
                                               " axis (its largest), so it cannot be sized; give it a size");
  }
  {
    const auto& t = record.smallStageTemplate[kDigStages];
    platform::SceneObject* o = t->Instantiate(scene);
    if (!o->GetComponent<Stage>())
      fail(Index("smallStageTemplate", kDigStages),
           "the boss answer object '" + t->File() + "' has no Stage component (it names the boss)");
    // The boss spawn turns each direct child into a slot for a piece, so fewer than four would
    // leave a piece without one.
    if (o->ChildCount() < kDigStages)
      fail(Index("smallStageTemplate", kDigStages),
           "the boss answer object '" + t->File() + "' has " + std::to_string(o->ChildCount()) +
               " children; expected at least 4 (the slots of the four pieces)");
  }
  for (std::size_t i = 0; i < kDigStages; ++i) {
    const auto& t = record.soilTemplate[i];
    platform::SceneObject* o = t->Instantiate(scene);
    const SoilsParent* soils = o->GetComponent<SoilsParent>();
    if (!soils) fail(Index("soilTemplate", i), "the soil layout '" + t->File() + "' has no SoilsParent component");
    // The spawn hangs its cubes under this object and then visits the first children, as many as
    // it made. With one child of its own and 10 cubes, it would visit that child and 9 cubes, and
    // the last cube would get no neighbours or material.
    if (o->ChildCount() != 0)
      fail(Index("soilTemplate", i), "the soil layout '" + t->File() +
                                         "' has children of its own; its children must be the cubes alone");
    // Each coordinate is later multiplied by the cube distance to give a world position, so it has
    // to be finite. An empty list passes.
    for (std::size_t k = 0; k < soils->stageCoordList.size(); ++k)
      if (!math::IsFinite(soils->stageCoordList[k]))
        fail(Index("soilTemplate", i),
             "the soil layout '" + t->File() + "' has a coordinate out of range at stageCoordList/" + std::to_string(k));
  }
}

// Builds a centre cube at the origin and six around it, then casts a ray to each side. The scene
// must hold nothing else near the origin, since any other collider there could be hit first.
void StageCatalogue::CheckSoilCube(const FieldReader& r, const std::string& cubeField,
                                   const std::string& distanceField, const platform::ObjectTemplate& cube,
                                   float distance, Scratch& scratch) {
  platform::Scene& scene = scratch.Get();
  Building building(scene);
  const Quat none(1, 0, 0, 0);
  platform::SceneObject* centre = cube.InstantiateAt(scene, Vec3(0.0f), none);
  const std::string name = "the soil cube '" + cube.File() + "'";
  if (centre->Layer() != Layers::SOIL_LAYER)
    r.Fail(cubeField, name + " is on layer " + std::to_string(centre->Layer()) + "; expected layer " +
                          std::to_string(Layers::SOIL_LAYER) + " (SOIL_LAYER), the only one digging reaches");
  if (!centre->GetComponent<MeshRenderer>()) r.Fail(cubeField, name + " has no MeshRenderer");
  if (!centre->GetComponent<BoxCollider>())
    r.Fail(cubeField, name + " has no BoxCollider (the neighbour rays and the dig find cubes by it)");

  // A cube with its six neighbours, the rays cast from its centre as MyPhysics casts them.
  const Vec3 directions[6] = {{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  platform::SceneObject* neighbours[6];
  for (int i = 0; i < 6; ++i) neighbours[i] = cube.InstantiateAt(scene, directions[i] * distance, none);
  // The cubes were placed a moment ago; the rays query the physics world, so their transforms are
  // brought into it first.
  scene.Physics().SyncTransforms();
  // Clears the one bit of the IGNORE_RAY layer and leaves the others set.
  const LayerMask mask = kAllLayers & ~(1u << Layers::IGNORE_RAY);
  // In the same order as directions; change both together or the message names the wrong side.
  const char* names[6] = {"down", "up", "back", "left", "forward", "right"};
  for (int i = 0; i < 6; ++i) {
    // Cubes 0.3 wide and 0.3 apart have the next face 0.15 from the centre, so the ray must be at
    // least that long.
    const auto hit = scene.Physics().Raycast(platform::Ray{Vec3(0.0f), directions[i]},
                                             MyPhysics::kNeighbourDistance, mask);
    // Some hit is not enough: it must be the neighbour on this side, so a ray stopped by another
    // cube fails too.
    if (hit && hit->object == neighbours[i]) continue;
    char reach[64];
    // %g prints 0.3 rather than 0.300000, and snprintf cuts an overlong text to the buffer.
    std::snprintf(reach, sizeof reach, "a %g ray from the centre of ", static_cast<double>(MyPhysics::kNeighbourDistance));
    char away[64];
    std::snprintf(away, sizeof away, " does not find the cube %g away ", static_cast<double>(distance));
    r.Fail(distanceField, reach + name + away + names[i] +
                              " (cubes must stand so close that a ray of that length reaches the next one's "
                              "collider, and not overlap it: e.g. 0.3 cubes 0.3 apart)");
  }
}

std::vector<StageData> StageCatalogue::Read(const FieldReader& r, const std::string& key, Scratch& scratch) {
  platform::Content& content = r.GetContent();
  if (!r.Has(key)) r.Fail(key, "missing field (expected the stored catalogue file, " + std::string(kFile) + ")");
  std::vector<StageData> out;
  auto readAll = [&](const FieldReader& holder, const std::string& field) {
    // The holder is either the catalogue file or the reader passed in, so messages name the
    // document the records really stand in.
    const auto records = holder.SubArray(field);
    if (records.empty()) holder.Fail(field, "the catalogue has no record (expected at least one big stage)");
    out.resize(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      out[i].Load(records[i]);
      CheckRecord(content, out[i], holder.File(), holder.PathOf(field) + "/" + std::to_string(i), scratch);
    }
  };
  // A string is the path of a separate catalogue file; other values are read as records written
  // inline.
  if (r.Node().at(key).is_string()) {
    const std::string name = content.ResolveName(r.String(key), r.File(), r.PathOf(key));
    const nlohmann::json& doc = content.Json(name);
    FieldReader file(content, doc, name, "", nullptr, nullptr, nullptr);
    readAll(file, "allStageData");
    // Done only for the separate file; with inline records the reader belongs to the caller, who
    // may have more fields to read.
    file.CheckUnknownFields();
  } else {
    readAll(r, key);
  }
  return out;
}

std::vector<StageData> StageCatalogue::FromFolder(platform::Content& content) {
  const auto templates = content.LoadFolder(kFolder);
  std::vector<StageData> out;
  out.reserve(templates.size());
  Scratch scratch;
  for (const auto& t : templates) {
    platform::SceneObject* o = nullptr;
    {
      // The inner block ends the guard once the template is built, so the caller's scene is
      // current again before the checks.
      Building building(scratch.Get());
      o = t->Instantiate(scratch.Get());
    }
    const Stage* stage = o->GetComponent<Stage>();
    if (!stage)
      throw platform::ContentError(t->File(), "/components",
                                   "no Stage component (every template of the " + std::string(kFolder) +
                                       " folder is a big stage and carries one)");
    // The record is copied first and the copy checked in place; if that throws, the whole list is
    // dropped with it.
    out.push_back(stage->p_StageData);
    CheckRecord(content, out.back(), t->File(), StageDataPath(*t), scratch);
  }
  if (out.empty())
    throw platform::ContentError(kFolder, "", "the folder holds no stage template (expected at least one big stage)");
  return out;
}

// The order of the records is kept, since the position in the array is the number of the big
// stage. The template pointers must not be null.
nlohmann::json StageCatalogue::ToJson(const std::vector<StageData>& records) {
  nlohmann::json list = nlohmann::json::array();
  for (const StageData& d : records) {
    // Made explicitly as arrays, because a default json value is null and an empty list would be
    // written as that instead of [].
    nlohmann::json small = nlohmann::json::array(), soil = nlohmann::json::array();
    for (const auto& t : d.smallStageTemplate) small.push_back(t->File());
    for (const auto& t : d.soilTemplate) soil.push_back(t->File());
    list.push_back({{"stageName", d.stageName},
                    {"clearMent", d.clearMent},
                    {"smallStageTemplate", small},
                    {"soilTemplate", soil}});
  }
  nlohmann::json doc;
  doc["_"] = std::string("The stored stage catalogue, big stage 0 first. Written by `unearth --resource-load` from the ") +
             kFolder + " folder; edit the stage templates there, not this file.";
  doc["allStageData"] = list;
  return doc;
}

void StageCatalogue::Write(const std::vector<StageData>& records, const std::filesystem::path& file) {
  // The suffix is added to the full name, so the temporary file lies in the same folder and the
  // rename need not cross file systems.
  const std::filesystem::path part = file.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write the stage catalogue '" + part.string() + "'");
    out << ToJson(records).dump(2) << '\n';
    // Pushes buffered text out before the state is tested, so that an error met only on writing,
    // such as a full disk, is noticed.
    out.flush();
    if (!out) throw std::runtime_error("cannot write the stage catalogue '" + part.string() + "'");
  }
  std::error_code ec;
  // The stream was closed at the end of the block above; Windows would not normally rename a file
  // that is still open.
  std::filesystem::rename(part, file, ec);
  if (ec) {
    // Cleaning up is best effort: ec is overwritten and its new value ignored, as the failure is
    // reported either way.
    std::filesystem::remove(part, ec);
    throw std::runtime_error("cannot replace the stage catalogue '" + file.string() + "'");
  }
}

}  // namespace unearth
