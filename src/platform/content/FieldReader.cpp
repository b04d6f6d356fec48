/*
 * Reads typed fields out of one JSON object and turns a wrong value into a ContentError that names
 * the file and the JSON path. The typed reads pass through Get, which notes the key in a usage
 * record that a reader shares with the readers Sub and SubArray make from it. Once the fields have
 * been read, CheckUnknownFields compares the keys present with those notes, so calling it earlier
 * would reject valid fields. File references go through Content, resolved against the file being
 * read. Object references are queued as fixups and looked up later by ResolveObject, when the list
 * is run.
 */
#include "platform/content/FieldReader.h"

#include <nlohmann/json.hpp>

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/content/Content.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace platform {

namespace detail {

// Keeps what follows the last "::", so a type platform::Light is reported as "Light".
std::string ReadableTypeName(const std::type_info& t) {
  int status = 0;
  // __cxa_demangle returns a buffer from malloc, so the owner must release it with free and not
  // delete.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status),
                                                   std::free);
  // When demangling fails the raw name is used, so a message still has something to show.
  std::string name = (status == 0 && demangled) ? demangled.get() : t.name();
  const auto colons = name.rfind("::");
  return colons == std::string::npos ? name : name.substr(colons + 2);
}

}  // namespace detail

namespace {

std::string Found(const nlohmann::json& v) { return std::string(", found ") + v.type_name(); }

// ", found 2 numbers" / ", found string": what a vector field held instead.
std::string Shape(const nlohmann::json& v) {
  if (!v.is_array()) return Found(v);
  // The first element that is not a number decides the message, since a count would hide the real
  // problem.
  for (const auto& e : v)
    if (!e.is_number()) return std::string(", found an array holding a ") + e.type_name();
  return ", found " + std::to_string(v.size()) + (v.size() == 1 ? " number" : " numbers");
}

// A whole number written as a float counts too: 3 and 3.0 pass, 2.5 does not.
bool IsIntegral(const nlohmann::json& v) {
  if (v.is_number_integer()) return true;
  if (!v.is_number_float()) return false;
  const double d = v.get<double>();
  // The finite test is needed because floor(infinity) equals infinity and would pass as whole.
  return std::isfinite(d) && std::floor(d) == d;
}

// Returns -1 for a character that is not a hex digit, which Color tests before combining two
// digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char* kColorExpected = "expected a colour: \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a] of 0..255";

}  // namespace

// The tree root's name is copied now because fixups run later, when the root may have been
// renamed; ResolveObject accepts both names. Each reader starts with its own usage record, which
// Sub and SubArray then replace with their parent's.
FieldReader::FieldReader(Content& content, const nlohmann::json& node, std::string file, std::string path,
                         SceneObject* self, SceneObject* treeRoot, std::vector<Fixup>* fixups)
    : content_(content),
      node_(node),
      file_(std::move(file)),
      path_(std::move(path)),
      self_(self),
      treeRoot_(treeRoot),
      treeRootName_(treeRoot ? treeRoot->Name() : std::string()),
      fixups_(fixups),
      usage_(std::make_shared<Usage>()) {
  usage_->records.emplace_back(path_, &node_);
}

// Switching off drops this reader's hold on the record, and CheckUnknownFields then does nothing.
// Switching on again starts empty, so keys asked for before that are forgotten; switching on while
// already on keeps them.
void FieldReader::TrackFields(bool track) {
  if (!track) {
    usage_.reset();
  } else if (!usage_) {
    usage_ = std::make_shared<Usage>();
    usage_->records.emplace_back(path_, &node_);
  }
}

// The key is noted even when it is absent, so an optional field still appears among the expected
// names of an unknown-field message. A node that is not an object has no keys and gives false.
bool FieldReader::Has(const std::string& key) const {
  if (usage_) usage_->asked.insert(PathOf(key));
  return node_.is_object() && node_.contains(key);
}

// Covers this record and those opened through Sub and SubArray under the same usage record. An
// object that was read without opening it that way is not looked into.
void FieldReader::CheckUnknownFields(const std::vector<std::string>& ignore) const {
  if (!usage_) return;
  for (const auto& [path, record] : usage_->records) {
    if (!record->is_object()) continue;
    for (auto it = record->begin(); it != record->end(); ++it) {
      const std::string& key = it.key();
      // Keys that start with '_' are accepted without any reader having asked for them.
      if (!key.empty() && key[0] == '_') continue;
      // The ignore list holds for this reader's own record, not for nested ones, where the same
      // key is still reported.
      if (path == path_ && std::find(ignore.begin(), ignore.end(), key) != ignore.end()) continue;
      // Whole paths are compared, so a key known in one record does not excuse the same key in
      // another.
      if (usage_->asked.count(path + "/" + key)) continue;
      // The keys this record's reader asked for are the ones it knows.
      std::string known;
      const std::string prefix = path + "/";
      // Keeps direct children only: for the record "/a", the asked path "/a/size" adds "size",
      // while "/a/pos/x" leaves "pos/x" and is dropped for its slash.
      for (const std::string& a : usage_->asked) {
        if (a.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = a.substr(prefix.size());
        if (rest.find('/') != std::string::npos) continue;
        known += (known.empty() ? "" : ", ") + rest;
      }
      throw ContentError(file_, path + "/" + key,
                         "unknown field '" + key + "'" +
                             (known.empty() ? std::string(" (this record has no fields)")
                                            : " (expected one of " + known + ")"));
    }
  }
}

// The key is noted before the checks, so even a failed read marks it as known. The result refers
// into the JSON node and is valid only as long as that node is.
const nlohmann::json& FieldReader::Get(const std::string& key) const {
  if (usage_) usage_->asked.insert(PathOf(key));
  if (!node_.is_object()) throw ContentError(file_, path_, std::string("expected an object") + Found(node_));
  auto it = node_.find(key);
  if (it == node_.end()) Fail(key, "missing field");
  return *it;
}

// An empty key blames the record itself. This never returns, and callers rely on that: Get
// dereferences its iterator after the check, and Enum ends without a return.
void FieldReader::Fail(const std::string& key, const std::string& what) const {
  throw ContentError(file_, key.empty() ? path_ : PathOf(key), what);
}

float FieldReader::Float(const std::string& key) const {
  const auto& v = Get(key);
  if (!v.is_number()) Fail(key, "expected a number" + Found(v));
  const double d = v.get<double>();
  // The range is tested as a double, before narrowing: 1e39 is a valid double but exceeds the
  // largest float, about 3.4e38.
  if (std::fabs(d) > std::numeric_limits<float>::max()) Fail(key, "number out of range");
  return static_cast<float>(d);
}

int FieldReader::Int(const std::string& key) const {
  const auto& v = Get(key);
  // For a number such as 2.5 the suffix is left out, because "found number" would not explain what
  // is wrong.
  if (!IsIntegral(v)) Fail(key, "expected an integer" + (v.is_number() ? std::string() : Found(v)));
  const double d = v.get<double>();
  // Compared as a double so that 3000000000 is refused before the conversion to int, which could
  // not hold it.
  if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) Fail(key, "integer out of range");
  return v.is_number_float() ? static_cast<int>(d) : v.get<int>();
}

bool FieldReader::Bool(const std::string& key) const {
  const auto& v = Get(key);
  if (!v.is_boolean()) Fail(key, "expected true or false" + Found(v));
  return v.get<bool>();
}

std::string FieldReader::String(const std::string& key) const {
  const auto& v = Get(key);
  if (!v.is_string()) Fail(key, "expected a string" + Found(v));
  return v.get<std::string>();
}

Vec2 FieldReader::Vector2(const std::string& key) const {
  const auto& v = Get(key);
  // The size is tested before the elements are indexed, so a short array ends in the message and
  // not in a read past its end.
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
    Fail(key, "expected two numbers [x, y]" + Shape(v));
  const Vec2 out(v[0].get<float>(), v[1].get<float>());
  // The elements were narrowed without the range test that Float makes, so a value that became
  // infinite is caught here.
  if (!std::isfinite(out.x) || !std::isfinite(out.y)) Fail(key, "expected two finite numbers");
  return out;
}

Vec3 FieldReader::Vector3(const std::string& key) const {
  const auto& v = Get(key);
  if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
    Fail(key, "expected three numbers [x, y, z]" + Shape(v));
  const Vec3 out(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
  if (!math::IsFinite(out)) Fail(key, "expected three finite numbers");
  return out;
}

Rgba8 FieldReader::Color(const std::string& key) const {
  const auto& v = Get(key);
  Rgba8 c;
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    // Seven characters are '#' and three channels, nine add alpha.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') Fail(key, kColorExpected);
    // Alpha starts at 255, so a colour given with three channels is opaque.
    std::uint8_t ch[4] = {255, 255, 255, 255};
    // Each pass reads the two digits after i: for "#ff8000", i = 0 gives 255, i = 2 gives 8 * 16 +
    // 0 = 128 and i = 4 gives 0. At i = 6 the test 7 < 7 stops the loop.
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
      const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
      if (hi < 0 || lo < 0) Fail(key, kColorExpected);
      ch[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return Rgba8{ch[0], ch[1], ch[2], ch[3]};
  }
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) Fail(key, kColorExpected);
  std::uint8_t ch[4] = {255, 255, 255, 255};
  for (std::size_t i = 0; i < v.size(); ++i) {
    // Channels are whole numbers of 0..255, not fractions of one: 128 and 128.0 pass, 0.5 is
    // refused.
    if (!IsIntegral(v[i]) || v[i].get<double>() < 0 || v[i].get<double>() > 255) Fail(key, kColorExpected);
    ch[i] = static_cast<std::uint8_t>(v[i].get<double>());
  }
  c = Rgba8{ch[0], ch[1], ch[2], ch[3]};
  return c;
}

// Absent or null keeps the default.
#define UNEARTH_OPT(Type, Reader)                                       \
  void FieldReader::Opt(const std::string& key, Type& v) const {        \
    if (Has(key) && !node_.at(key).is_null()) v = Reader(key);          \
  }
// A field that is present with the wrong type still throws; the default does not cover for it.
// Because Has notes the key, an omitted optional field is known to CheckUnknownFields.
UNEARTH_OPT(float, Float)
UNEARTH_OPT(int, Int)
UNEARTH_OPT(bool, Bool)
UNEARTH_OPT(std::string, String)
UNEARTH_OPT(Vec2, Vector2)
UNEARTH_OPT(Vec3, Vector3)
UNEARTH_OPT(Rgba8, Color)
#undef UNEARTH_OPT

std::vector<std::string> FieldReader::StringArray(const std::string& key) const {
  const auto& v = Get(key);
  if (!v.is_array()) Fail(key, "expected an array of strings" + Found(v));
  std::vector<std::string> out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    // The index is joined to the key, so a bad third entry of "tags" is reported at ".../tags/2".
    if (!v[i].is_string()) Fail(key + "/" + std::to_string(i), "expected a string" + Found(v[i]));
    out.push_back(v[i].get<std::string>());
  }
  return out;
}

std::vector<Vec3> FieldReader::Vector3Array(const std::string& key) const {
  const auto& v = Get(key);
  if (!v.is_array()) Fail(key, "expected an array of three-number vectors" + Found(v));
  std::vector<Vec3> out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    const auto& e = v[i];
    if (!e.is_array() || e.size() != 3 || !e[0].is_number() || !e[1].is_number() || !e[2].is_number())
      Fail(key + "/" + std::to_string(i), "expected three numbers");
    out.emplace_back(e[0].get<float>(), e[1].get<float>(), e[2].get<float>());
  }
  return out;
}

// The result is the position in `names`, so the list must follow the enum's values in order from
// 0. Content may give the name, matched exactly, or the number: with three names, 2 and 2.0 are
// accepted and 3 is refused.
int FieldReader::Enum(const std::string& key, const std::vector<std::string>& names) const {
  const auto& v = Get(key);
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) list += (i ? ", " : "") + names[i];
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == s) return static_cast<int>(i);
    Fail(key, "unknown enum value '" + s + "' (expected one of " + list + ")");
  }
  if (IsIntegral(v)) {
    const double d = v.get<double>();
    if (d >= 0 && d < static_cast<double>(names.size())) return static_cast<int>(d);
    Fail(key, "enum number out of range (expected 0 to " + std::to_string(names.size() - 1) + " or one of " + list +
                  ")");
  }
  Fail(key, "expected one of " + list + Found(v));
}

// ResolveName runs first because Content caches by content-relative name; it also receives the
// field's path, so a bad reference is reported at this field.
std::shared_ptr<ObjectTemplate> FieldReader::Template(const std::string& key) const {
  const std::string ref = String(key);
  return content_.Template(content_.ResolveName(ref, file_, PathOf(key)));
}

std::vector<std::shared_ptr<ObjectTemplate>> FieldReader::TemplateArray(const std::string& key) const {
  const auto refs = StringArray(key);
  std::vector<std::shared_ptr<ObjectTemplate>> out;
  out.reserve(refs.size());
  for (std::size_t i = 0; i < refs.size(); ++i) {
    // The path includes the index, so a missing file is reported at its own entry and not at the
    // whole array.
    const std::string at = PathOf(key) + "/" + std::to_string(i);
    out.push_back(content_.Template(content_.ResolveName(refs[i], file_, at)));
  }
  return out;
}

std::shared_ptr<Material> FieldReader::MaterialRef(const std::string& key) const {
  const std::string ref = String(key);
  return content_.GetMaterial(content_.ResolveName(ref, file_, PathOf(key)));
}

std::shared_ptr<Mesh> FieldReader::MeshRef(const std::string& key) const {
  const std::string ref = String(key);
  // Built-in names are not files, so they are checked here and skip ResolveName, which would look
  // for a file and throw.
  if (ref.rfind("builtin:", 0) == 0) {
    if (ref != "builtin:cube" && ref != "builtin:quad")
      Fail(key, "unknown built-in mesh '" + ref + "' (expected builtin:cube or builtin:quad)");
    return content_.GetMesh(ref);
  }
  return content_.GetMesh(content_.ResolveName(ref, file_, PathOf(key)));
}

std::shared_ptr<Sprite> FieldReader::SpriteRef(const std::string& key) const {
  const std::string ref = String(key);
  return content_.GetSprite(content_.ResolveName(ref, file_, PathOf(key)));
}

std::vector<std::shared_ptr<Sprite>> FieldReader::SpriteArray(const std::string& key) const {
  const auto refs = StringArray(key);
  std::vector<std::shared_ptr<Sprite>> out;
  out.reserve(refs.size());
  for (std::size_t i = 0; i < refs.size(); ++i) {
    const std::string at = PathOf(key) + "/" + std::to_string(i);
    out.push_back(content_.GetSprite(content_.ResolveName(refs[i], file_, at)));
  }
  return out;
}

namespace {

// Follows child names from `from`; null when a step is missing.
SceneObject* Walk(SceneObject* from, const std::vector<std::string>& steps, std::size_t first) {
  // `first` skips steps the caller has already matched; when none are left, `from` itself is the
  // result. Among live children of the same name the first is taken, with no return to try the
  // others.
  SceneObject* at = from;
  for (std::size_t i = first; at && i < steps.size(); ++i) {
    SceneObject* next = nullptr;
    for (SceneObject* c : at->Children())
      if (!c->IsDestroyed() && c->Name() == steps[i]) {
        next = c;
        break;
      }
    at = next;
  }
  return at;
}

}  // namespace

// Tries the path below the tree root, then with the root's own name as first step, then from the
// scene's top objects if scene paths are allowed. With a root "Ship" holding "Gun", both "Gun" and
// "Ship/Gun" find the gun. A child that shares the root's name is therefore found before the root.
// Throws when nothing matches.
SceneObject* FieldReader::ResolveObject(const std::string& path, const std::string& key) const {
  if (path == ".") return self_;
  std::vector<std::string> steps;
  for (std::size_t start = 0;;) {
    const auto slash = path.find('/', start);
    steps.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // Splitting "a//b", "a/" or an empty path leaves an empty step, which is refused here before any
  // lookup.
  for (const auto& s : steps)
    if (s.empty()) Fail(key, "bad object path '" + path + "' (empty name between slashes)");
  if (treeRoot_) {
    if (SceneObject* o = Walk(treeRoot_, steps, 0)) return o;
    if (steps[0] == treeRoot_->Name() || steps[0] == treeRootName_) {
      if (SceneObject* o = Walk(treeRoot_, steps, 1)) return o;
    }
  }
  if (scenePaths_ && self_) {
    for (SceneObject* top : self_->GetScene().Roots())
      if (top->Name() == steps[0])
        if (SceneObject* o = Walk(top, steps, 1)) return o;
  }
  // Say what is there instead: the deepest object the path reaches and its children, with
  // the files that made them, so a renamed or missing object points at its own file.
  SceneObject* deepest = nullptr;
  // Counts the steps matched, including a leading root name. For "Ship/Gun/x" the try from step 0
  // reaches 0 and the try from step 1 reaches 2, so the message describes "Gun". On a tie the
  // earlier try stays.
  std::size_t reached = 0;
  auto follow = [&](SceneObject* from, std::size_t first) {
    SceneObject* at = from;
    std::size_t i = first;
    for (; i < steps.size(); ++i) {
      SceneObject* next = nullptr;
      for (SceneObject* c : at->Children())
        if (!c->IsDestroyed() && c->Name() == steps[i]) next = c;
      if (!next) break;
      at = next;
    }
    if (!deepest || i > reached) {
      deepest = at;
      reached = i;
    }
  };
  if (treeRoot_) {
    follow(treeRoot_, 0);
    if (steps[0] == treeRoot_->Name() || steps[0] == treeRootName_) follow(treeRoot_, 1);
  }
  if (scenePaths_ && self_) {
    for (SceneObject* top : self_->GetScene().Roots())
      if (top->Name() == steps[0]) follow(top, 1);
  }
  std::string there;
  if (deepest) {
    there = "; '" + deepest->Name() + "'" + MadeBy(deepest) + " holds ";
    std::size_t shown = 0;
    for (SceneObject* c : deepest->Children()) {
      if (c->IsDestroyed()) continue;
      // Tested before adding, so the dots appear only when a thirteenth live child exists.
      if (shown == 12) {
        there += ", ...";
        break;
      }
      there += (shown++ ? ", '" : "'") + c->Name() + "'" + MadeBy(c);
    }
    if (!shown) there += "no objects";
  }
  Fail(key, "no object at path '" + path + "'" +
                (treeRoot_ ? " (paths start below '" + treeRoot_->Name() + "'; '.' is this object" + there + ")"
                           : std::string()));
}

std::string FieldReader::MadeBy(const SceneObject* o) const {
  if (!nestedFiles_) return "";
  // Climbs from the object itself to its ancestors, so the nearest recorded file is the one named.
  for (const SceneObject* at = o; at; at = at->Parent()) {
    const auto it = nestedFiles_->find(at);
    if (it != nestedFiles_->end()) return " (made by '" + *it->second + "')";
  }
  return "";
}

void FieldReader::FailTemplate(const std::string& key, const std::string& templateFile, const std::string& what) const {
  Fail(key, "the template '" + templateFile + "' " + what);
}

// An optional reference that is absent or null leaves `out` as it was. Otherwise the path is only
// queued, since the object it names may not exist yet.
void FieldReader::ObjectRef(const std::string& key, Ref<SceneObject>& out, bool required) {
  if (!Has(key) || Get(key).is_null()) {
    if (required) Fail(key, "missing field (expected an object path)");
    return;
  }
  if (!Get(key).is_string()) Fail(key, "expected an object path (a string)" + Found(Get(key)));
  if (!fixups_) Fail(key, "object references are not allowed here");
  const std::string p = Get(key).get<std::string>();
  // The closure holds a copy of the reader, so a later failure still names this file and field.
  // `out` is held by reference and must stay at the same address until the fixups have run.
  FieldReader self = *this;
  fixups_->push_back([self, key, p, &out]() { out = Ref<SceneObject>(self.ResolveObject(p, key)); });
}

void FieldReader::ObjectRefArray(const std::string& key, std::vector<Ref<SceneObject>>& out) {
  const auto& arr = Get(key);
  if (!arr.is_array()) Fail(key, "expected an array of object paths" + Found(arr));
  if (!fixups_) Fail(key, "object references are not allowed here");
  // Sized up front because each fixup writes to its own index. The vector must not be moved or
  // resized before they run; what it held earlier is dropped.
  out.assign(arr.size(), Ref<SceneObject>());
  for (std::size_t i = 0; i < arr.size(); ++i) {
    const std::string k = key + "/" + std::to_string(i);
    if (!arr[i].is_string()) Fail(k, "expected an object path (a string)" + Found(arr[i]));
    const std::string p = arr[i].get<std::string>();
    FieldReader self = *this;
    fixups_->push_back([self, k, p, &out, i]() { out[i] = Ref<SceneObject>(self.ResolveObject(p, k)); });
  }
}

// The constructor does not take the scene-path setting, so it is copied by hand. Sharing the usage
// record lets the parent's CheckUnknownFields see what the nested reader asked for.
FieldReader FieldReader::Sub(const std::string& key) const {
  const auto& v = Get(key);
  if (!v.is_object()) Fail(key, "expected an object" + Found(v));
  FieldReader r(content_, v, file_, PathOf(key), self_, treeRoot_, fixups_);
  r.scenePaths_ = scenePaths_;
  r.usage_ = usage_;
  // Stores a pointer into the JSON, which must stay alive and unmoved until the check has run.
  if (usage_) usage_->records.emplace_back(r.path_, &v);
  return r;
}

std::vector<FieldReader> FieldReader::SubArray(const std::string& key) const {
  const auto& v = Get(key);
  if (!v.is_array()) Fail(key, "expected an array of objects" + Found(v));
  std::vector<FieldReader> out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::string at = PathOf(key) + "/" + std::to_string(i);
    if (!v[i].is_object()) throw ContentError(file_, at, "expected an object" + Found(v[i]));
    FieldReader r(content_, v[i], file_, at, self_, treeRoot_, fixups_);
    r.scenePaths_ = scenePaths_;
    r.usage_ = usage_;
    // Each element is recorded under its own indexed path, so a key read from one element does not
    // count as known in the next.
    if (usage_) usage_->records.emplace_back(at, &v[i]);
    out.push_back(r);
  }
  return out;
}

// Returns the path as text without looking it up; `type` serves only to word the message. An
// optional field that is absent or null gives nullopt.
std::optional<std::string> FieldReader::ReferencePath(const std::string& key, bool required,
                                                     const std::type_info& type) const {
  if (!Has(key) || Get(key).is_null()) {
    if (required) Fail(key, "missing field (expected the path of an object with a " + detail::ReadableTypeName(type) + ")");
    return std::nullopt;
  }
  if (!Get(key).is_string()) Fail(key, "expected an object path (a string)");
  // Without a fixup list there is nowhere to queue the lookup, so a path is refused just as in
  // ObjectRef.
  if (!fixups_) Fail(key, "object references are not allowed here");
  return Get(key).get<std::string>();
}

// The field must be present, though its array may be empty. A null entry is refused, so the result
// has one path per element, in the same order.
std::vector<std::string> FieldReader::ReferencePaths(const std::string& key) const {
  const auto& arr = Get(key);
  if (!arr.is_array()) Fail(key, "expected an array of object paths");
  if (!fixups_) Fail(key, "object references are not allowed here");
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < arr.size(); ++i) {
    if (!arr[i].is_string()) Fail(key + "/" + std::to_string(i), "expected an object path (a string)");
    paths.push_back(arr[i].get<std::string>());
  }
  return paths;
}

}  // namespace platform
