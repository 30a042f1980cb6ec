#pragma once
// Starting another program: by its path, without arguments. The window starts programs with
// QProcess::startDetached; tests record what would have been started.
#include <string>
#include <vector>

namespace korvane {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // True when the program was started.
  virtual bool Start(const std::string& path) = 0;
};

class RecordingLauncher : public Launcher {
 public:
  bool Start(const std::string& path) override {
    started.push_back(path);
    return result;
  }
  std::vector<std::string> started;
  bool result = true;
};

}  // namespace korvane
