/*
 * Writes trace events as JSON lines to one output shared by the whole process, a file or stdout.
 * Open picks the output, Attach hooks the app's logs, vibrations and prefs writes into Emit, and
 * Emit builds and flushes the line. With no output open Emit returns at once, so Attach may run
 * before or after Open, and its hooks may outlive Close.
 */
#include "core/EventTrace.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/App.h"
#include "platform/PrefsStore.h"
#include "platform/Scene.h"

namespace unearth {

namespace {
std::FILE* out = nullptr;
// True just for a file opened here; stdout belongs to the process, so Close flushes it instead.
bool ownsFile = false;

const char* LevelName(platform::LogLevel level) {
  switch (level) {
    case platform::LogLevel::Info: return "info";
    case platform::LogLevel::Warning: return "warning";
    case platform::LogLevel::Error: return "error";
  }
  return "info";
}
}  // namespace

void EventTrace::Open(const std::string& path) {
  // Closing first means a failed open leaves tracing off rather than writing on to the earlier
  // file.
  Close();
  if (path == "-") {
    out = stdout;
    ownsFile = false;
    return;
  }
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) throw std::runtime_error("cannot open trace file '" + path + "': " + std::strerror(errno));
  out = f;
  ownsFile = true;
}

void EventTrace::Close() {
  if (out && ownsFile) std::fclose(out);
  else if (out) std::fflush(out);
  out = nullptr;
  ownsFile = false;
}

bool EventTrace::Enabled() { return out != nullptr; }

void EventTrace::Attach(platform::AppServices& app) {
  app.logSinks.push_back([](platform::LogLevel level, const std::string& message) {
    Emit("log", {{"level", LevelName(level)}, {"message", message}});
  });
  app.vibrateSinks.push_back([](std::int64_t ms) { Emit("vibrate", {{"ms", ms}}); });
  if (platform::PrefsStore* prefs = app.Prefs()) {
    // Keep whoever listened before.
    auto previous = prefs->onWrite;
    prefs->onWrite = [previous](const std::string& key, int value) {
      if (previous) previous(key, value);
      Emit("prefs", {{"key", key}, {"value", value}});
    };
  }
}

void EventTrace::Emit(std::string_view event,
                      std::initializer_list<std::pair<std::string_view, nlohmann::json>> fields) {
  if (!out) return;
  std::uint64_t frame = 0;
  double t = 0.0;
  if (platform::Scene* scene = platform::Scene::Current()) {
    frame = scene->FrameCount();
    // Microseconds are plenty, and keep float noise out of the lines.
    t = std::round(scene->Time() * 1e6) / 1e6;
  }
  // Joined by hand because a nlohmann::json object would sort its keys and lose the order of the
  // fields.
  std::string line = "{\"frame\":" + std::to_string(frame) + ",\"t\":" + nlohmann::json(t).dump() +
                     ",\"event\":" + nlohmann::json(std::string(event)).dump();
  for (const auto& [key, value] : fields) {
    line += ',';
    line += nlohmann::json(std::string(key)).dump();
    line += ':';
    // Invalid UTF-8 in a value becomes replacement characters; the default handler would throw out
    // of a log call.
    line += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  line += "}\n";
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

}  // namespace unearth
