/*
 * Turns JSON template and scene files into live objects in two stages. ParseNode validates a
 * document and makes a tree of nodes from it, following "template" entries into other files. Build
 * then walks that tree for each instance, creating an object, then its components, then its
 * children. References between objects are collected in the BuildContext as fix-ups and run once
 * everything they may name exists. Make (one template) and LoadScene (all objects of a scene file)
 * drive this, holding a create batch open on the scene around building and fix-ups. Nodes point
 * into the JSON, which must outlive them.
 */
#include "platform/content/ObjectTemplate.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"
#include "platform/content/FieldReader.h"

namespace platform {

namespace {

// The same '_' rule as FieldReader::CheckUnknownFields, so comments work at object level and
// inside components alike. An empty key is no comment and is reported as unknown.
bool IsComment(const std::string& key) { return !key.empty() && key[0] == '_'; }

// "template" is absent because its presence alone sends ParseNode down the nested entry branch,
// before this list is consulted.
const char* const kObjectKeys[] = {"name", "position", "rotation", "scale", "layer", "active", "components", "children"};
// No "components" or "children": an entry can place, name and switch a nested template but not add
// to its contents. HasRootComponent relies on this when it skips from an entry straight to the
// nested root.
const char* const kEntryKeys[] = {"template", "name", "position", "rotation", "scale", "layer", "active"};

template <std::size_t N>
bool OneOf(const std::string& key, const char* const (&keys)[N]) {
  // key is a std::string, so == compares the text and not the pointers.
  return std::find_if(std::begin(keys), std::end(keys), [&](const char* k) { return key == k; }) != std::end(keys);
}

template <std::size_t N>
std::string List(const char* const (&keys)[N]) {
  std::string out;
  for (std::size_t i = 0; i < N; ++i) out += (i ? ", " : "") + std::string(keys[i]);
  return out;
}

// Tail for "expected ..." messages, using the JSON library's type name: "expected an object, found
// array".
std::string Found(const nlohmann::json& v) { return std::string(", found ") + v.type_name(); }

// Levenshtein distance: the fewest single-character inserts, deletes and replacements that turn a
// into b. Only one row of the table is kept. "BoxColider" to "BoxCollider" gives 1.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // diag holds the previous row's value at j - 1, which row[j - 1] no longer has once this row
    // has overwritten it; hence the save in up before each write.
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// " (did you mean 'BoxCollider'?)" for a near miss of a registered name.
std::string Suggestion(const std::string& type, const ComponentRegistry& registry) {
  std::string best;
  // One more than the largest distance accepted: with the strict comparison below, names up to 2
  // edits away qualify, and on a tie the earlier name in TypeNames() stays.
  std::size_t bestDistance = 3;
  for (const std::string& n : registry.TypeNames()) {
    const std::size_t d = EditDistance(type, n);
    if (d < bestDistance) {
      bestDistance = d;
      best = n;
    }
  }
  return best.empty() ? std::string() : " (did you mean '" + best + "'?)";
}

}  // namespace

// Name, placement, layer and active flag as a file gives them; the has* flags say which
// were written, so a nested template entry replaces only those.
struct ObjectTemplate::Placement {
  // A flag separates "written as the default" from "not written": an entry with "layer": 0
  // overrides a nested root on layer 5, an entry without a layer leaves it at 5.
  bool hasName = false, hasPosition = false, hasRotation = false, hasScale = false, hasLayer = false,
       hasActive = false;
  std::string name;
  Vec3 position{0.0f};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1.0f};
  int layer = 0;
  bool active = true;

  // The fields `o` wrote win.
  void Overlay(const Placement& o) {
    // The flag is copied along with the value, so a merged placement can itself be laid over the
    // next nested root down.
    if (o.hasName) name = o.name, hasName = true;
    if (o.hasPosition) position = o.position, hasPosition = true;
    if (o.hasRotation) rotation = o.rotation, hasRotation = true;
    if (o.hasScale) scale = o.scale, hasScale = true;
    if (o.hasLayer) layer = o.layer, hasLayer = true;
    if (o.hasActive) active = o.active, hasActive = true;
  }
};

struct ObjectTemplate::Node {
  std::string path;  // JSON path in its file, for messages
  std::string name;  // as built: the written name, else the default or the nested root's
  Placement place;
  struct ComponentEntry {
    std::string type;
    std::string path;
    // Points into the document the node was parsed from. That document must stay alive and in
    // place for as long as nodes are built from it.
    const nlohmann::json* json;
    // Marker types are accepted by ParseNode and seen by HasRootComponent, but Build creates
    // nothing for them.
    bool marker;
    // Mutable because Build sees nodes as const. It is set only after the check passes, so a
    // record that fails is checked again on the next build.
    mutable bool fieldsChecked = false;  // unknown fields are looked for once
  };
  std::vector<ComponentEntry> components;
  std::vector<std::unique_ptr<Node>> children;
  // When set, components and children stay empty, and place holds only what the entry overrides.
  std::shared_ptr<ObjectTemplate> nested;  // a {"template": ...} entry
};

namespace {

using Node = ObjectTemplate::Node;
using Placement = ObjectTemplate::Placement;

// Reads placement, layer, active and name; shared by objects and template entries.
void ReadCommon(Content& content, const std::string& file, const nlohmann::json& j, const std::string& path,
                Placement& p) {
  // This reader has no object, tree root or fix-up list, so only plain values may be read through
  // it: ComponentRef would push onto a null list. Unknown keys are caught by ParseNode's key
  // lists, not by the reader.
  FieldReader r(content, j, file, path, nullptr, nullptr, nullptr);
  if (r.Has("name")) {
    p.name = r.String("name");
    if (p.name.empty()) r.Fail("name", "expected a name that is not empty");
    if (p.name.find('/') != std::string::npos) r.Fail("name", "a name may not hold '/' (it separates object paths)");
    p.hasName = true;
  }
  if (r.Has("position")) {
    p.position = r.Vector3("position");
    p.hasPosition = true;
  }
  if (r.Has("rotation")) {
    p.rotation = math::Euler(r.Vector3("rotation"));
    p.hasRotation = true;
  }
  if (r.Has("scale")) {
    const nlohmann::json& s = j.at("scale");
    // A single number scales uniformly: 2 means the same as [2, 2, 2].
    if (s.is_number()) {
      p.scale = Vec3(r.Float("scale"));
    } else if (s.is_array()) {
      p.scale = r.Vector3("scale");
    } else {
      r.Fail("scale", "expected a number or three numbers" + Found(s));
    }
    p.hasScale = true;
  }
  if (r.Has("layer")) {
    p.layer = r.Int("layer");
    if (p.layer < 0 || p.layer > 31) r.Fail("layer", "expected a layer from 0 to 31");
    p.hasLayer = true;
  }
  if (r.Has("active")) {
    p.active = r.Bool("active");
    p.hasActive = true;
  }
}

// Recursive; `path` grows with each level, so the first component of the root's second child
// reports errors at "/children/1/components/0". An entry with "template" returns early with
// `nested` set; a plain object goes on to its components and children.
std::unique_ptr<Node> ParseNode(Content& content, const std::string& file, const nlohmann::json& j,
                                const std::string& path, const std::string& defaultName) {
  if (!j.is_object()) throw ContentError(file, path, "expected an object" + Found(j));
  auto n = std::make_unique<Node>();
  n->path = path;

  if (j.contains("template")) {
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!IsComment(it.key()) && !OneOf(it.key(), kEntryKeys))
        throw ContentError(file, path + "/" + it.key(),
                           "a nested template entry may only set " + List(kEntryKeys) + ", not '" + it.key() + "'");
    const nlohmann::json& ref = j.at("template");
    if (!ref.is_string()) throw ContentError(file, path + "/template", "expected a template path (a string)" + Found(ref));
    const std::string target =
        content.ResolveName(ref.get<std::string>(), file, path + "/template");
    // This must come before content.Template(target), which would load the file again while it is
    // still loading. With a loading b and b naming a, the list is [a, b], the target is a, and the
    // message reads "a -> b -> a". Files loading ahead of the target are left out, as they are not
    // part of the cycle.
    const auto& loading = content.TemplatesLoading();
    if (std::find(loading.begin(), loading.end(), target) != loading.end()) {
      std::string chain;
      for (auto it = std::find(loading.begin(), loading.end(), target); it != loading.end(); ++it) chain += *it + " -> ";
      throw ContentError(file, path + "/template", "include cycle: " + chain + target);
    }
    n->nested = content.Template(target);
    ReadCommon(content, file, j, path, n->place);
    // Name() has been settled by this same rule in the nested file, so an unnamed entry takes its
    // name through however many levels of nesting there are.
    n->name = n->place.hasName ? n->place.name : n->nested->Name();
    return n;
  }

  for (auto it = j.begin(); it != j.end(); ++it)
    if (!IsComment(it.key()) && !OneOf(it.key(), kObjectKeys))
      throw ContentError(file, path + "/" + it.key(),
                         "unknown field '" + it.key() + "' (expected one of " + List(kObjectKeys) +
                             ", or template for a nested template)");
  ReadCommon(content, file, j, path, n->place);
  // defaultName is the file's stem for a template's root ("ui/strip.json" gives "strip") and
  // "Object" for children and scene objects.
  n->name = n->place.hasName ? n->place.name : defaultName;

  if (j.contains("components")) {
    const nlohmann::json& list = j.at("components");
    if (!list.is_array())
      throw ContentError(file, path + "/components", "expected an array of components" + Found(list));
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string at = path + "/components/" + std::to_string(i);
      const nlohmann::json& c = list[i];
      if (!c.is_object()) throw ContentError(file, at, "expected a component (an object with a type)" + Found(c));
      if (!c.contains("type")) throw ContentError(file, at + "/type", "missing field (expected the component type)");
      if (!c.at("type").is_string())
        throw ContentError(file, at + "/type", "expected a component type name (a string)" + Found(c.at("type")));
      const std::string type = c.at("type").get<std::string>();
      const ComponentRegistry& registry = content.Registry();
      // Types are checked while parsing, so a misspelt one fails when the file is loaded and not
      // at the first instantiation.
      const bool marker = registry.IsMarker(type);
      if (!marker && !registry.Find(type))
        throw ContentError(file, at + "/type", "unknown component type '" + type + "'" + Suggestion(type, registry));
      n->components.push_back({type, at, &c, marker, false});
    }
  }
  if (j.contains("children")) {
    const nlohmann::json& list = j.at("children");
    if (!list.is_array()) throw ContentError(file, path + "/children", "expected an array of objects" + Found(list));
    for (std::size_t i = 0; i < list.size(); ++i)
      n->children.push_back(ParseNode(content, file, list[i], path + "/children/" + std::to_string(i), "Object"));
  }
  return n;
}

}  // namespace

// State of one build: the file whose nodes are being built, where to collect the
// reference fix-ups, and every top-level object made so far (to undo on failure).
struct ObjectTemplate::BuildContext {
  Scene& scene;
  Content& content;
  std::vector<FieldReader::Fixup> fixups;
  std::vector<SceneObject*> made;
  // Readers hold a pointer to this map, also in the copies captured by fix-ups. So the context
  // must stay in place until the fix-ups have run, and they then see the nested roots added after
  // their reader was made.
  FieldReader::NestedFiles nestedFiles;
};

// Creates the object for `node` and everything below it, and returns that object. A null treeRoot
// makes the new object the root its references are looked up from; `over` holds placement from
// enclosing entries or from the caller and applies to this object only, not to its children.
SceneObject* ObjectTemplate::Build(BuildContext& ctx, const Node& node, const std::string& file,
                                   SceneObject* parent, SceneObject* treeRoot, bool scenePaths,
                                   const Placement* over) {
  if (node.nested) {
    // The entry's own fields override the nested root's; an outer entry's override those.
    Placement merged = node.place;
    // node.name is already settled, so it counts as written. For a root "Panel" used by an entry
    // "Left", the object is built as "Panel" and then renamed "Left".
    merged.hasName = true;
    merged.name = node.name;
    if (over) merged.Overlay(*over);
    const ObjectTemplate& t = *node.nested;
    // A null treeRoot and scenePaths false keep the nested template's references inside its own
    // tree, wherever it is used. Its fix-ups still join the shared list and run with the rest.
    SceneObject* made = Build(ctx, *t.root_, t.file_, parent, nullptr, false, &merged);
    // emplace keeps an existing entry. If the nested root is itself an entry, the inner Build has
    // already recorded the same object, so the file that really describes it is the one named in
    // errors.
    ctx.nestedFiles.emplace(made, &t.file_);
    return made;
  }

  // Everything is in place before the first component arrives, so no component hears
  // of a move or an activity change before its creation hook.
  Placement place = node.place;
  place.name = node.name;
  if (over) place.Overlay(*over);
  // Built under its own name, so paths inside a nested template may start with it;
  // renamed once its tree exists.
  SceneObject* obj = ctx.scene.CreateObject(node.name, parent);
  // Noted before any component is created, because a Build that throws returns no pointer to its
  // caller.
  if (!parent) ctx.made.push_back(obj);
  if (!treeRoot) treeRoot = obj;
  obj->SetLocalPose(place.position, place.rotation, place.scale);
  obj->SetLayer(place.layer);
  if (!place.active) obj->SetActive(false);

  for (const Node::ComponentEntry& e : node.components) {
    if (e.marker) continue;
    const ComponentRegistry::Factory* factory = ctx.content.Registry().Find(e.type);
    if (!factory) throw ContentError(file, e.path + "/type", "unknown component type '" + e.type + "'");
    // The reader is made while the object still has its built name; a rename happens only at the
    // end of Build.
    FieldReader r(ctx.content, *e.json, file, e.path, obj, treeRoot, &ctx.fixups);
    r.AllowScenePaths(scenePaths);
    r.SetNestedFiles(&ctx.nestedFiles);
    r.TrackFields(!e.fieldsChecked);
    try {
      (*factory)(*obj, r);
    } catch (const ContentError&) {
      // An error that already names its file and JSON path passes unchanged; other standard
      // exceptions from a factory are wrapped below to gain both.
      throw;
    } catch (const std::exception& ex) {
      throw ContentError(file, e.path, "cannot create " + e.type + ": " + ex.what());
    }
    if (!e.fieldsChecked) {
      // Only after the factory has run does the reader know which keys were asked for. "type" was
      // read by ParseNode, not through this reader, so it has to be excused.
      r.CheckUnknownFields({"type"});
      e.fieldsChecked = true;
    }
  }
  // Children come after the components, so a factory cannot find them yet on its own object; it
  // has to go through the reader's references, which are resolved later.
  for (const auto& child : node.children) Build(ctx, *child, file, obj, treeRoot, scenePaths, nullptr);
  if (place.name != node.name) obj->SetName(place.name);
  return obj;
}

ObjectTemplate::ObjectTemplate(Content& content, std::string file, const nlohmann::json& root)
    : content_(content), file_(std::move(file)), json_(root) {
  // Checked before ParseNode, which would otherwise report "objects" as just another unknown
  // field.
  if (json_.is_object() && json_.contains("objects"))
    throw ContentError(file_, "/objects", "this is a scene file (it has objects); it cannot be used as a template");
  // Parses json_ and not the `root` argument, since the nodes keep pointers into what they are
  // given.
  root_ = ParseNode(content_, file_, json_, "", std::filesystem::path(file_).stem().string());
}

// Defined here because destroying root_ needs the full definition of Node, which only this file
// has.
ObjectTemplate::~ObjectTemplate() = default;

const std::string& ObjectTemplate::Name() const { return root_->name; }

// Follows entries down to the innermost root, which is the node that holds the components.
// Compares exact type names and counts markers too.
bool ObjectTemplate::HasRootComponent(const std::string& type) const {
  const Node* n = root_.get();
  while (n->nested) n = n->nested->root_.get();
  for (const Node::ComponentEntry& e : n->components)
    if (e.type == type) return true;
  return false;
}

// position and rotation go together: rotation is dereferenced whenever position is given. Both
// replace what the template wrote for its root, while its scale, layer, name and active flag stay.
SceneObject* ObjectTemplate::Make(Scene& scene, SceneObject* parent, const Vec3* position, const Quat* rotation) const {
  // Thrown before the batch is opened, so there is nothing to close on this path.
  if (parent && parent->IsDestroyed())
    throw std::invalid_argument("template " + file_ + ": cannot instantiate under a destroyed object");
  BuildContext ctx{scene, content_, {}, {}};
  scene.BeginCreateBatch();
  SceneObject* obj = nullptr;
  Placement at;
  if (position) {
    // Without a parent, local placement is world placement.
    at.hasPosition = at.hasRotation = true;
    at.position = *position;
    at.rotation = *rotation;
  }
  try {
    obj = Build(ctx, *root_, file_, parent, nullptr, false, position ? &at : nullptr);
    // Runs only after the whole tree is built, so a reference may name an object that comes later
    // in the file. A path that cannot be resolved throws and lands in the handler below.
    for (const auto& fix : ctx.fixups) fix();
  } catch (...) {
    // Leave nothing half-built behind; its creation hooks never run.
    if (obj) scene.Destroy(obj);
    for (SceneObject* o : ctx.made)
      if (!o->IsDestroyed()) scene.Destroy(o);
    scene.EndCreateBatch();
    throw;
  }
  scene.EndCreateBatch();
  return obj;
}

SceneObject* ObjectTemplate::Instantiate(Scene& scene) const { return Make(scene, nullptr, nullptr, nullptr); }

SceneObject* ObjectTemplate::Instantiate(Scene& scene, SceneObject* parent) const {
  return Make(scene, parent, nullptr, nullptr);
}

SceneObject* ObjectTemplate::InstantiateAt(Scene& scene, const Vec3& position, const Quat& rotation) const {
  return Make(scene, nullptr, &position, &rotation);
}

// Adds the file's objects to the scene. The whole file is parsed before the first object is
// created, so an error in its structure or in a component type leaves the scene untouched.
void ObjectTemplate::LoadScene(Scene& scene, Content& content, const std::string& relFile) {
  const std::string file = content.ResolveName(relFile);
  const nlohmann::json& doc = content.Json(file);
  if (!doc.is_object()) throw ContentError(file, "", "expected a scene (an object with \"objects\")" + Found(doc));
  if (!doc.contains("objects"))
    throw ContentError(file, "/objects", "missing field (expected a scene file: an array of objects)");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (!IsComment(it.key()) && it.key() != "objects")
      throw ContentError(file, "/" + it.key(), "unknown field '" + it.key() + "' (a scene file holds objects)");
  const nlohmann::json& objects = doc.at("objects");
  if (!objects.is_array()) throw ContentError(file, "/objects", "expected an array of objects" + Found(objects));

  std::vector<std::unique_ptr<Node>> nodes;
  for (std::size_t i = 0; i < objects.size(); ++i)
    nodes.push_back(ParseNode(content, file, objects[i], "/objects/" + std::to_string(i), "Object"));

  BuildContext ctx{scene, content, {}, {}};
  scene.BeginCreateBatch();
  try {
    for (const auto& n : nodes) {
      // A null treeRoot makes each top-level object the root of its own tree; scenePaths true lets
      // its references reach the other top-level objects as well.
      SceneObject* o = Build(ctx, *n, file, nullptr, nullptr, true, nullptr);
      if (std::find(ctx.made.begin(), ctx.made.end(), o) == ctx.made.end()) ctx.made.push_back(o);
    }
    // Waits until all top-level objects exist, so the first may refer to the last.
    for (const auto& fix : ctx.fixups) fix();
  } catch (...) {
    // One failure undoes the whole load: objects that were already complete are destroyed along
    // with the one that failed.
    for (SceneObject* o : ctx.made)
      if (!o->IsDestroyed()) scene.Destroy(o);
    scene.EndCreateBatch();
    throw;
  }
  scene.EndCreateBatch();
}

}  // namespace platform
