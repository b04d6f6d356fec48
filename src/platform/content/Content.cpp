#include "platform/content/Content.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include <stb_image.h>

#include "platform/Decimal.h"
#include "platform/content/FieldReader.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/content/VoxelModel.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// Far beyond any phone screen; keeps a bad file from asking for gigabytes.
constexpr int kMaxPictureEdge = 8192;
// Texture pixels per picture pixel the build may rasterise at (cmake/Content.cmake).
constexpr int kMaxArtScale = 4;
// Written by cmake/PackWebContent.cmake into a packed content folder.
const char* const kPackedArtList = "packed-art.txt";

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsFileRelative(const std::string& ref) { return StartsWith(ref, "./") || StartsWith(ref, "../"); }

// "<folder of fromFile>\n<ref>" for file-relative paths, "\n<ref>" for root-relative ones.
std::string CacheKey(const std::string& ref, const std::string& fromFile) {
  std::string key;
  if (IsFileRelative(ref)) {
    const auto slash = fromFile.rfind('/');
    if (slash != std::string::npos) key.assign(fromFile, 0, slash);
  }
  key += '\n';
  key += ref;
  return key;
}

// Whether `p` is `root` or lies below it; both lexically normal.
bool IsInside(const fs::path& p, const fs::path& root) {
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (r->empty()) continue;  // trailing separator of the root
    if (q == p.end() || *q != *r) return false;
  }
  return true;
}

fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : c;
}

// 1-based line and column of a byte offset of `text`.
void LineColumn(const std::string& text, std::size_t offset, std::size_t& line, std::size_t& column) {
  line = 1;
  column = 1;
  offset = std::min(offset, text.size());
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
}

// A key given twice in one object would silently keep only the later value: refuse it.
// Content as it is written (ASCII strings without escapes, no comments, no key twice),
// read at the speed of the text: most of a start is reading the soil layouts' thousands
// of coordinates. Anything else makes it give up (false), and the document is read again
// by ContentReader, which builds the same document and words every error.
class QuickReader {
 public:
  using json = nlohmann::json;
  explicit QuickReader(const std::string& text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool Read(json& out) {
    Skip();
    if (!Value(out, 0)) return false;
    Skip();
    return p_ == end_;
  }

 private:
  static constexpr int kMaxDepth = 200;

  void Skip() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool Word(const char* w, std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, w, n) != 0) return false;
    p_ += n;
    return true;
  }
  bool Value(json& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return depth < kMaxDepth && Object(out, depth + 1);
      case '[': return depth < kMaxDepth && Array(out, depth + 1);
      case '"': {
        std::string v;
        if (!String(v)) return false;
        out = std::move(v);
        return true;
      }
      case 't': out = true; return Word("true", 4);
      case 'f': out = false; return Word("false", 5);
      case 'n': out = nullptr; return Word("null", 4);
      default: return Number(out);
    }
  }
  // Printable ASCII up to the closing quote; an escape or any other byte gives up.
  bool String(std::string& out) {
    const char* start = ++p_;
    while (p_ < end_ && *p_ != '"') {
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c < 0x20 || c >= 0x7f || c == '\\') return false;
      ++p_;
    }
    if (p_ == end_) return false;
    out.assign(start, p_);
    ++p_;
    return true;
  }
  static bool Digit(char c) { return c >= '0' && c <= '9'; }
  // JSON's number grammar; whole numbers as nlohmann keeps them (unsigned when not
  // negative), others through from_chars, which rounds as strtod does.
  bool Number(json& out) {
    const char* start = p_;
    const bool negative = p_ < end_ && *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_ || !Digit(*p_)) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ < end_ && Digit(*p_)) ++p_;
    }
    const char* wholeEnd = p_;
    bool whole = true;
    if (p_ < end_ && *p_ == '.') {
      whole = false;
      ++p_;
      if (p_ == end_ || !Digit(*p_)) return false;
      while (p_ < end_ && Digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !Digit(*p_)) return false;
      while (p_ < end_ && Digit(*p_)) ++p_;
    }
    if (whole) {
      std::uint64_t v = 0;
      for (const char* d = start + (negative ? 1 : 0); d < wholeEnd; ++d) {
        const std::uint64_t digit = static_cast<std::uint64_t>(*d - '0');
        if (v > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;  // kept as a float there
        v = v * 10 + digit;
      }
      if (!negative) {
        out = static_cast<json::number_unsigned_t>(v);
      } else {
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        out = -static_cast<json::number_integer_t>(v);
      }
      return true;
    }
    double v = 0.0;
#if defined(__cpp_lib_to_chars)
    const auto r = std::from_chars(start, p_, v);
    if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(v)) return false;
#else
    // A standard library without from_chars for floats (the browser build's): most
    // numbers are exact in one step, the rest through strtod, which stops where the
    // number does, at the same place in the C locale, elsewhere not.
    if (!ExactDecimal(start, p_, v)) {
      char* stop = nullptr;
      errno = 0;
      v = std::strtod(start, &stop);
      if (stop != p_ || errno != 0 || !std::isfinite(v)) return false;
    }
#endif
    out = v;
    return true;
  }
  bool Object(json& out, int depth) {
    out = json::object();
    auto& obj = out.get_ref<json::object_t&>();
    ++p_;
    Skip();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    for (;;) {
      if (p_ == end_ || *p_ != '"') return false;
      std::string key;
      if (!String(key)) return false;
      Skip();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      Skip();
      auto [it, fresh] = obj.emplace(std::move(key), nullptr);
      if (!fresh || !Value(it->second, depth)) return false;
      Skip();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      Skip();
    }
  }
  bool Array(json& out, int depth) {
    out = json::array();
    auto& arr = out.get_ref<json::array_t&>();
    arr.reserve(3);  // a coordinate's three numbers in one allocation instead of three
    ++p_;
    Skip();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    for (;;) {
      arr.emplace_back();
      if (!Value(arr.back(), depth)) return false;
      Skip();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      Skip();
    }
  }

  const char* p_;
  const char* end_;
};

// Builds the document as nlohmann's own reader does and refuses a key given twice in
// one object; it knows where it stands for messages. The object being filled is its own
// record of the keys seen, so checking costs one lookup per key.
class ContentReader {
 public:
  using json = nlohmann::json;
  ContentReader(json& root, const std::string& file) : root_(root), file_(file) {}

  bool null() { return Put(json(nullptr)); }
  bool boolean(bool v) { return Put(json(v)); }
  bool number_integer(json::number_integer_t v) { return Put(json(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return Put(json(v)); }
  bool number_float(json::number_float_t v, const json::string_t&) { return Put(json(v)); }
  bool string(json::string_t& v) { return Put(json(std::move(v))); }
  bool binary(json::binary_t& v) { return Put(json(std::move(v))); }
  bool start_object(std::size_t) {
    Open(json::value_t::object);
    return true;
  }
  bool start_array(std::size_t) {
    Open(json::value_t::array);
    return true;
  }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(json::string_t& k) {
    Frame& top = frames_.back();
    auto [it, fresh] = top.value->get_ref<json::object_t&>().emplace(std::move(k), nullptr);
    if (!fresh) throw ContentError(file_, PathOfTop() + "/" + it->first, "key '" + it->first + "' given twice in one object");
    top.key = &it->first;
    top.slot = &it->second;
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& ex) {
    throw ex;
  }

  // Where the reader stands: the key or element whose value it is reading.
  std::string CurrentPath() const {
    std::string path;
    for (std::size_t i = 0; i < frames_.size(); ++i) path += Step(frames_[i], i + 1 == frames_.size());
    return path;
  }

 private:
  struct Frame {
    json* value;
    const std::string* key = nullptr;  // objects: the key being read
    json* slot = nullptr;              // objects: its value
  };

  // An array's step is the element being read: the last one added, or in the innermost
  // container, the one after it.
  static std::string Step(const Frame& f, bool innermost) {
    if (f.value->is_object()) return f.key ? "/" + *f.key : std::string();
    const std::size_t n = f.value->get_ref<const json::array_t&>().size();
    return "/" + std::to_string(innermost ? n : n - 1);
  }
  std::string PathOfTop() const {
    std::string path;
    for (std::size_t i = 0; i + 1 < frames_.size(); ++i) path += Step(frames_[i], false);
    return path;
  }
  json* Place(json&& v) {
    if (frames_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Frame& top = frames_.back();
    if (top.value->is_array()) {
      auto& a = top.value->get_ref<json::array_t&>();
      a.push_back(std::move(v));
      return &a.back();
    }
    *top.slot = std::move(v);
    return top.slot;
  }
  bool Put(json&& v) {
    Place(std::move(v));
    return true;
  }
  void Open(json::value_t t) { frames_.push_back({Place(json(t))}); }
  bool Close() {
    frames_.pop_back();
    return true;
  }

  json& root_;
  const std::string& file_;
  std::vector<Frame> frames_;
};

// The build records beside each rasterised picture how many of its pixels make one of
// the SVG's ("<picture>.png.scale", a whole number); a picture without one is at 1x.
int ArtScaleOf(const fs::path& png, const std::string& name) {
  const fs::path record = png.string() + ".scale";
  std::error_code ec;
  if (!fs::exists(record, ec)) return 1;
  std::ifstream in(record, std::ios::binary);
  if (!in) throw ContentError(name, "", "cannot read the picture's scale record '" + record.string() + "'");
  std::ostringstream read;
  read << in.rdbuf();
  std::string text = read.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  int scale = 0;
  bool digits = !text.empty() && text.size() <= 2;
  for (char c : text) {
    if (c < '0' || c > '9') digits = false;
    else scale = scale * 10 + (c - '0');
  }
  if (!digits || scale < 1 || scale > kMaxArtScale)
    throw ContentError(name, "",
                       "the picture's scale record '" + record.string() + "' holds '" + text.substr(0, 16) +
                           "', expected a whole number from 1 to " + std::to_string(kMaxArtScale) +
                           " (build the unearth_content target)");
  return scale;
}

}  // namespace

Content::Content(fs::path root, fs::path generated, const ComponentRegistry& registry)
    : root_(Canonical(fs::absolute(root))),
      generated_(generated.empty() ? fs::path() : Canonical(fs::absolute(generated))),
      registry_(registry) {
  std::error_code ec;
  if (!fs::is_directory(root_, ec)) throw ContentError(root.string(), "", "content folder not found");
  if (fs::is_regular_file(root_ / kPackedArtList, ec)) {
    std::istringstream names(ReadText(root_ / kPackedArtList, kPackedArtList));
    for (std::string name; std::getline(names, name);)
      if (!name.empty()) packedArt_.insert(name);
  }
}

Content::~Content() = default;

fs::path Content::Resolve(const std::string& ref, const std::string& fromFile, const std::string& jsonPath) const {
  const bool fileRelative = IsFileRelative(ref);
  // Content never changes during a run, so a path resolved once stays resolved; this
  // keeps file-system calls out of template instantiation.
  std::string key = CacheKey(ref, fromFile);
  if (auto it = resolved_.find(key); it != resolved_.end()) return it->second.path;

  const std::string who = fromFile.empty() ? ref : fromFile;
  if (ref.empty()) throw ContentError(who, jsonPath, "empty path");
  const fs::path refPath(ref);
  if (refPath.is_absolute() || refPath.has_root_name() || refPath.has_root_directory())
    throw ContentError(who, jsonPath,
                       "absolute path '" + ref + "' is not allowed (paths are relative to the content folder)");

  fs::path base = root_;
  if (fileRelative && !fromFile.empty()) base = (root_ / fromFile).parent_path();
  const fs::path joined = (base / refPath).lexically_normal();
  if (!IsInside(joined, root_))
    throw ContentError(who, jsonPath, "path '" + ref + "' leaves the content folder");

  std::error_code ec;
  if (!fs::exists(joined, ec)) {
    // Packed art: the source stayed behind, its picture is in the generated folder.
    std::string name = RelativeName(joined);
    if (packedArt_.count(name) == 0) throw ContentError(who, jsonPath, "file not found: '" + ref + "'");
    resolved_.emplace(std::move(key), ResolvedPath{joined, std::move(name)});
    return joined;
  }
  // A link inside the folder must not lead out of it.
  const fs::path real = fs::canonical(joined, ec);
  if (ec) throw ContentError(who, jsonPath, "cannot read '" + ref + "': " + ec.message());
  if (!IsInside(real, root_))
    throw ContentError(who, jsonPath, "path '" + ref + "' leads out of the content folder through a link");
  resolved_.emplace(std::move(key), ResolvedPath{real, RelativeName(real)});
  return real;
}

const std::string& Content::ResolveName(const std::string& ref, const std::string& fromFile,
                                        const std::string& jsonPath) const {
  const std::string key = CacheKey(ref, fromFile);
  if (auto it = resolved_.find(key); it != resolved_.end()) return it->second.name;
  Resolve(ref, fromFile, jsonPath);
  return resolved_.at(key).name;
}

std::string Content::RelativeName(const fs::path& p) const {
  const fs::path rel = p.lexically_normal().lexically_relative(root_);
  if (rel.empty()) return p.generic_string();
  return rel.generic_string();
}

std::string Content::ReadText(const fs::path& file, const std::string& relName) const {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ContentError(relName, "", "cannot open the file");
  // In one read where the size is known; otherwise (a pipe, say) as it comes.
  const std::streamoff size = in.seekg(0, std::ios::end) ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size >= 0 && in.seekg(0, std::ios::beg)) {
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), size);
    if (in.bad() || in.gcount() != size) throw ContentError(relName, "", "cannot read the file");
    return text;
  }
  in.clear();
  in.seekg(0, std::ios::beg);
  in.clear();
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw ContentError(relName, "", "cannot read the file");
  return ss.str();
}

const nlohmann::json& Content::Json(const std::string& relFile) {
  const fs::path file = Resolve(relFile);
  const std::string& name = ResolveName(relFile);
  if (auto it = json_.find(name); it != json_.end()) return it->second;
  if (fs::is_directory(file)) throw ContentError(name, "", "is a folder, expected a JSON file");
  const std::string text = ReadText(file, name);
  nlohmann::json doc;
  if (QuickReader(text).Read(doc)) return json_.emplace(name, std::move(doc)).first->second;
  doc = nlohmann::json();
  ContentReader check(doc, name);
  try {
    nlohmann::json::sax_parse(text, &check, nlohmann::json::input_format_t::json, /*strict=*/true,
                              /*ignore_comments=*/true);
  } catch (const nlohmann::json::parse_error& e) {
    std::size_t line = 0, column = 0;
    // `byte` is one past the character that failed.
    LineColumn(text, e.byte > 0 ? e.byte - 1 : 0, line, column);
    std::string detail = e.what();
    const auto colon = detail.find(": ", detail.find("parse error"));
    if (colon != std::string::npos) detail = detail.substr(colon + 2);
    throw ContentError(name, "",
                       "invalid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                           detail);
  } catch (const nlohmann::json::out_of_range&) {
    // The parser refuses a number no double holds (1e999) with an error of its own kind.
    throw ContentError(name, check.CurrentPath(), "number out of range (expected a number from -1.7e308 to 1.7e308)");
  } catch (const nlohmann::json::exception& e) {
    throw ContentError(name, check.CurrentPath(), std::string("cannot read the JSON: ") + e.what());
  }
  return json_.emplace(name, std::move(doc)).first->second;
}

std::shared_ptr<ObjectTemplate> Content::Template(const std::string& relFile) {
  const std::string name = ResolveName(relFile);
  if (auto it = templates_.find(name); it != templates_.end()) return it->second;
  if (std::find(templatesLoading_.begin(), templatesLoading_.end(), name) != templatesLoading_.end()) {
    std::string chain;
    for (const std::string& t : templatesLoading_) chain += t + " -> ";
    throw ContentError(name, "", "include cycle: " + chain + name);
  }
  const nlohmann::json& doc = Json(name);
  templatesLoading_.push_back(name);
  std::shared_ptr<ObjectTemplate> t;
  try {
    t = std::make_shared<ObjectTemplate>(*this, name, doc);
  } catch (...) {
    templatesLoading_.pop_back();
    throw;
  }
  templatesLoading_.pop_back();
  templates_[name] = t;
  return t;
}

std::shared_ptr<Material> Content::GetMaterial(const std::string& relFile) {
  const std::string name = ResolveName(relFile);
  if (auto it = materials_.find(name); it != materials_.end()) return it->second;
  const nlohmann::json& doc = Json(name);
  if (!doc.is_object()) throw ContentError(name, "", "expected a material (a JSON object)");
  static const char* kKeys[] = {"color",    "texture",  "shading",    "transparent",
                                "vertexColor", "emission", "doubleSided", "tiling"};
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (StartsWith(it.key(), "_")) continue;
    if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return it.key() == k; }) ==
        std::end(kKeys))
      throw ContentError(name, "/" + it.key(),
                         "unknown field (expected color, texture, shading, transparent, vertexColor, emission, "
                         "doubleSided, tiling)");
  }
  FieldReader r(*this, doc, name, "", nullptr, nullptr, nullptr);
  auto m = std::make_shared<Material>();
  m->name = name;
  if (r.Has("color")) m->color = r.Color("color").ToVec4();
  if (r.Has("texture")) m->texture = r.SpriteRef("texture")->texture;
  if (r.Has("shading")) m->shading = static_cast<Shading>(r.Enum("shading", {"unlit", "lit", "toon"}));
  r.Opt("transparent", m->transparent);
  r.Opt("vertexColor", m->useVertexColor);
  if (r.Has("emission")) m->emission = r.Color("emission").ToVec4();
  r.Opt("doubleSided", m->doubleSided);
  r.Opt("tiling", m->tiling);
  if (!(m->tiling.x > 0.0f && m->tiling.y > 0.0f) || !std::isfinite(m->tiling.x) || !std::isfinite(m->tiling.y))
    r.Fail("tiling", "expected two numbers above 0 (repeats across and down)");
  if (m->texture && m->tiling != Vec2(1.0f)) m->texture->SetRepeats(true);
  materials_[name] = m;
  return m;
}

std::shared_ptr<Mesh> Content::GetMesh(const std::string& ref) {
  if (StartsWith(ref, "builtin:")) {
    if (ref == "builtin:cube") return Mesh::Cube();
    if (ref == "builtin:quad") return Mesh::Quad();
    throw ContentError(ref, "", "unknown built-in mesh (expected builtin:cube or builtin:quad)");
  }
  const fs::path file = Resolve(ref);
  const std::string& name = ResolveName(ref);
  if (auto it = meshes_.find(name); it != meshes_.end()) return it->second;
  if (!EndsWith(name, ".voxels"))
    throw ContentError(name, "", "unknown mesh kind (expected builtin:cube, builtin:quad or a .voxels model)");
  std::shared_ptr<Mesh> mesh = VoxelModel::Parse(ReadText(file, name), name).ToMesh(name);
  meshes_[name] = mesh;
  return mesh;
}

std::shared_ptr<Sprite> Content::GetSprite(const std::string& relFile) {
  const std::string name = ResolveName(relFile);
  if (auto it = sprites_.find(name); it != sprites_.end()) return it->second;
  fs::path png;
  float scale = 1.0f;
  if (EndsWith(name, ".svg")) {
    const std::string pngName = name.substr(0, name.size() - 4) + ".png";
    if (generated_.empty())
      throw ContentError(name, "", "pictures drawn as SVG need the generated folder of the build");
    png = generated_ / pngName;
    std::error_code ec;
    if (!fs::is_regular_file(png, ec))
      throw ContentError(name, "",
                         "no rasterised picture at '" + png.string() + "' (build the unearth_content target)");
    // The build keeps the source it drew from beside the picture; a different source
    // (edited since, or another content folder) would otherwise show the wrong art.
    // Packed content was drawn by the build that packed it, from the sources it left out.
    const fs::path drawnFrom = generated_ / name;
    const bool packed = packedArt_.count(name) != 0;
    if (!packed &&
        (!fs::is_regular_file(drawnFrom, ec) || ReadText(drawnFrom, name) != ReadText(Resolve(name), name)))
      throw ContentError(name, "",
                         "the picture at '" + png.string() +
                             "' was not drawn from this SVG (edited since the build, or another content "
                             "folder); build the unearth_content target");
    scale = static_cast<float>(ArtScaleOf(png, name));
  } else if (EndsWith(name, ".png")) {
    png = root_ / name;
  } else {
    throw ContentError(name, "", "unknown picture kind (expected a .png or .svg file)");
  }
  // Look at the header first, so a damaged or enormous file never gets decoded.
  int w = 0, h = 0, channels = 0;
  if (!stbi_info(png.string().c_str(), &w, &h, &channels)) {
    const char* why = stbi_failure_reason();
    throw ContentError(name, "", std::string("not a readable PNG picture (") + (why ? why : "unknown reason") + ")");
  }
  if (w > kMaxPictureEdge || h > kMaxPictureEdge)
    throw ContentError(name, "", "picture of " + std::to_string(w) + "x" + std::to_string(h) +
                                     " pixels is larger than " + std::to_string(kMaxPictureEdge) + " on a side");
  std::shared_ptr<Texture> texture;
  try {
    texture = Texture::LoadPng(png.string());
  } catch (const std::exception& e) {
    throw ContentError(name, "", e.what());
  }
  auto sprite = Sprite::Whole(texture, scale);
  sprite->name = name;
  sprites_[name] = sprite;
  return sprite;
}

fs::path Content::FontFile(const std::string& name) const {
  const std::string rel = "fonts/" + name + ".ttf";
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name.find("..") != std::string::npos)
    throw ContentError(rel, "", "bad font name '" + name + "' (expected a plain name such as display or plain)");
  if (generated_.empty()) throw ContentError(rel, "", "fonts need the generated folder of the build");
  const fs::path file = generated_ / "fonts" / (name + ".ttf");
  std::error_code ec;
  if (!fs::is_regular_file(file, ec))
    throw ContentError(rel, "", "font not found at '" + file.string() + "' (build the unearth_content target)");
  return file;
}

std::vector<std::shared_ptr<ObjectTemplate>> Content::LoadFolder(const std::string& folder) {
  const fs::path dir = Resolve(folder);
  const std::string dirName = RelativeName(dir);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw ContentError(dirName, "", "expected a folder of templates");
  std::vector<std::string> names;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (StartsWith(file, ".") || !EndsWith(file, ".json")) continue;
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    names.push_back(file);
  }
  if (ec) throw ContentError(dirName, "", "cannot list the folder: " + ec.message());
  // std::string compares through char_traits<char>, which orders bytes as unsigned.
  std::sort(names.begin(), names.end());
  std::vector<std::shared_ptr<ObjectTemplate>> out;
  out.reserve(names.size());
  for (const std::string& file : names) out.push_back(Template(RelativeName(dir / file)));
  return out;
}

}  // namespace platform
