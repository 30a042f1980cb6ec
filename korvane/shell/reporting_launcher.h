#pragma once
// A launcher that tells its window when a program (Dramlet, Vantrel) could not be started,
// so that the failure shows instead of nothing happening.
#include <functional>
#include <string>
#include <utility>

#include "common/launcher.h"

namespace korvane::shell {

class ReportingLauncher : public Launcher {
 public:
  ReportingLauncher(Launcher& inner, std::function<void(const std::string& path)> failed)
      : inner_(inner), failed_(std::move(failed)) {}

  // New windows are the inner launcher's (the running program opens them itself).
  bool OpenWindow(const std::string& address) override { return inner_.OpenWindow(address); }
  bool Start(const std::string& path) override {
    if (inner_.Start(path)) return true;
    if (failed_) failed_(path);
    return false;
  }

 private:
  Launcher& inner_;
  std::function<void(const std::string&)> failed_;
};

}  // namespace korvane::shell
