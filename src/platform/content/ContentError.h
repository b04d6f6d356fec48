// A content problem, always naming the file, the JSON path of the field and what was
// expected: "content/scene.json: /objects/3/components/0/size: expected three numbers".
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class ContentError : public std::runtime_error {
 public:
  ContentError(std::string file, std::string jsonPath, std::string what)
      : std::runtime_error(file + ": " + (jsonPath.empty() ? "/" : jsonPath) + ": " + what),
        file_(std::move(file)), path_(std::move(jsonPath)), reason_(std::move(what)) {}
  const std::string& File() const { return file_; }
  const std::string& JsonPath() const { return path_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string file_, path_, reason_;
};

}  // namespace platform
