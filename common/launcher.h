#pragma once
// Starting another program: by its path, without arguments. The window starts programs with
// QProcess::startDetached; tests record what would have been started. Inside Korvane the
// launcher also opens Korvane's own new windows, in the running process.
#include <string>
#include <vector>

namespace korvane {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // True when the program was started.
  virtual bool Start(const std::string& path) = 0;
  // Opens the address in a new main window of the running program. False when this launcher
  // belongs to no such program: the address is then handed over through "data.dat".
  virtual bool OpenWindow(const std::string& /*address*/) { return false; }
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
