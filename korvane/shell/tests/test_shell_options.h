#pragma once
// A Shell whose whole world is one temporary folder: program, state and data files there, a
// throwaway profile, no questions, programs started through the test's launcher. Tests change
// what their case needs on top.
#include "korvane/shell/shell.h"
#include "tests/support/test_folder.h"

namespace korvane::shell::testing {

inline ShellOptions ShellOptionsIn(const TestFolder& folder, Launcher* launcher) {
  ShellOptions o;
  o.programFolder = o.stateFolder = o.dataFolder = folder.Path();
  o.userStorePath = folder / "user.ini";
  o.engineCacheFolder = folder / "cache/";
  o.persistentProfile = false;
  o.interactive = false;
  o.launcher = launcher;
  return o;
}

}  // namespace korvane::shell::testing
