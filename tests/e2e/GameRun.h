// Running the built game as a user or CI does, and reading back what it leaves.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace e2e {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode = -1;
  std::string output;  // what the run printed to the pipe (see `streams`)
};

// `env` goes before the program (an `env` command line); `streams` says where its output
// goes: by default stdout and stderr both into `output`.
inline RunResult RunUnearth(const std::string& args, const std::string& env = "SDL_VIDEODRIVER=offscreen",
                            const std::string& streams = "2>&1") {
  const std::string command = "env " + env + " '" UNEARTH_BINARY_DIR "/unearth' " + args + " " + streams;
  RunResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The same with the exit code returned and everything printed in `output`.
inline int RunGame(const std::string& args, std::string& output) {
  const RunResult r = RunUnearth(args);
  output = r.output;
  return r.exitCode;
}

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A text split into its lines.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// An empty folder of this test process: ctest runs cases side by side.
inline fs::path FreshDir(const std::string& name) {
  const fs::path dir = fs::path(UNEARTH_BINARY_DIR) / "test-output" / (name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The event trace, one JSON object a line.
inline std::vector<nlohmann::json> ReadTrace(const fs::path& p) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(p);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

}  // namespace e2e
