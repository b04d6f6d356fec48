// The game's debugging log: one JSON object per line for each event of a run, which
// end-to-end tests read. It only observes; a run behaves the same with it on or off.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace platform {
class AppServices;
}

namespace unearth {

class EventTrace {
 public:
  // "-" writes to stdout. Throws std::runtime_error naming the file when it cannot open.
  static void Open(const std::string& path);
  static void Close();
  static bool Enabled();
  // Hooks the app's log sinks, vibrate sinks and the prefs store's onWrite (if any).
  static void Attach(platform::AppServices& app);
  // One line: {"frame":F,"t":T,"event":E, then the fields in the order given}. frame and t come
  // from platform::Scene::Current() (0 when none). Flushed per line.
  static void Emit(std::string_view event,
                   std::initializer_list<std::pair<std::string_view, nlohmann::json>> fields = {});
};

}  // namespace unearth
