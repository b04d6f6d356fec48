/*
 * Turns a font name into a loaded face and keeps the result, good or bad, for later calls. Get
 * compares the shared directory setting with the one its cache was built for and drops the cache
 * when they differ. It then tries the files from Candidates in order and keeps the first that
 * loads, or a null, with the collected reasons left for Error to return.
 */
#include "platform/ui/UiFontLibrary.h"

#include "platform/ui/UiFont.h"

namespace platform {

namespace {
std::string& FontDirectory() {
  static std::string dir;
  return dir;
}
const char* kSystemDisplay = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
const char* kSystemPlain = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}  // namespace

void SetUiFontDirectory(const std::string& dir) { FontDirectory() = dir; }
std::string UiFontDirectory() { return FontDirectory(); }

UiFontLibrary::UiFontLibrary() = default;
UiFontLibrary::~UiFontLibrary() = default;

std::vector<std::string> UiFontLibrary::Candidates(const std::string& name, const std::string& dir) {
  const std::string face = name == "display" ? "display" : "plain";
  std::vector<std::string> out;
  if (!dir.empty()) out.push_back(dir + "/" + face + ".ttf");
  out.push_back(face == "display" ? kSystemDisplay : kSystemPlain);
  if (face == "display") {  // a missing rounded face still leaves readable text
    if (!dir.empty()) out.push_back(dir + "/plain.ttf");
    out.push_back(kSystemPlain);
  }
  return out;
}

UiFont* UiFontLibrary::Get(const std::string& name) {
  const std::string dir = UiFontDirectory();
  if (dir != dir_) {
    dir_ = dir;
    // This destroys the loaded fonts, so a pointer from an earlier Get must not be used after a
    // directory change.
    fonts_.clear();
    errors_.clear();
  }
  const std::string face = name == "display" ? "display" : "plain";
  // A stored null counts as found, so a face that failed is not read again until the directory
  // changes.
  if (auto it = fonts_.find(face); it != fonts_.end()) return it->second.get();
  std::string errors;
  std::unique_ptr<UiFont> font;
  for (const auto& path : Candidates(face, dir_)) {
    std::string error;
    font = UiFont::Load(path, error);
    if (font) break;
    errors += (errors.empty() ? "" : "; ") + error;
  }
  if (!font) errors_[face] = "no font file for \"" + face + "\" could be read (" + errors + ")";
  return (fonts_[face] = std::move(font)).get();
}

std::string UiFontLibrary::Error(const std::string& name) const {
  auto it = errors_.find(name == "display" ? "display" : "plain");
  return it == errors_.end() ? std::string() : it->second;
}

}  // namespace platform
