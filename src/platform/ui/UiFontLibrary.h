// The fonts UI texts name: "display" (rounded, for titles and counters) and "plain".
// Each is read from the UI font directory ("display.ttf", "plain.ttf"; the build copies
// them there), or else from the system's Comfortaa and DejaVu Sans files.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class UiFont;

// Where the frame loop says the fonts are; empty: only the system files.
void SetUiFontDirectory(const std::string& dir);
std::string UiFontDirectory();

class UiFontLibrary {
 public:
  UiFontLibrary();
  ~UiFontLibrary();
  UiFontLibrary(const UiFontLibrary&) = delete;
  UiFontLibrary& operator=(const UiFontLibrary&) = delete;

  // The font of that name (unknown names fall back to "plain"); null when no file of
  // it loads, with the reason in Error(name). A change of font directory reloads.
  UiFont* Get(const std::string& name);
  std::string Error(const std::string& name) const;
  // Files tried for a name, in order.
  static std::vector<std::string> Candidates(const std::string& name, const std::string& dir);

 private:
  std::string dir_;
  std::map<std::string, std::unique_ptr<UiFont>> fonts_;
  std::map<std::string, std::string> errors_;
};

}  // namespace platform
