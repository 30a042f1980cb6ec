// Joins audio and video through the remux module, loaded on first use (see remux_module.cpp for
// why it is not linked in).
#include <dlfcn.h>

#include <string>

#include "common/paths.h"
#include "korvane/streams/remux/remux_module.h"
#include "korvane/streams/stream_save.h"

namespace korvane::streams {
namespace {

struct LoadedRemux {
  RemuxEntry entry = nullptr;
  std::string error;
};

// Beside the program first; then the library path (test programs find the program folder there).
LoadedRemux LoadRemux() {
  void* module = dlopen((ProgramFolder() + RemuxModuleName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) module = dlopen(RemuxModuleName, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    return {nullptr, std::string("cannot load the remuxer ") + RemuxModuleName + ": " + (why ? why : "not found")};
  }
  auto entry = reinterpret_cast<RemuxEntry>(dlsym(module, RemuxEntryName));
  if (!entry) return {nullptr, std::string("the remuxer ") + RemuxModuleName + " has no " + RemuxEntryName};
  return {entry, {}};  // stays loaded for the process's life
}

}  // namespace

Result<void> RemuxAudioVideo(const std::string& videoFile, const std::string& audioFile,
                             const std::string& target) {
  static const LoadedRemux remux = LoadRemux();
  if (!remux.entry) return Failure(remux.error);
  char message[512] = {};
  if (remux.entry(videoFile.c_str(), audioFile.c_str(), target.c_str(), message, sizeof message)) return {};
  return Failure(message);
}

}  // namespace korvane::streams
