// Small files other starts and other programs leave in the state and data folders: the visited
// addresses list and "data.dat". Each is read from any bytes, written and read again: what is
// read back is what was kept, and an address handed over comes back as one line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/launcher.h"
#include "common/open_in_new_window.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "korvane/rules/start_address.h"

using namespace korvane;
using korvane::fuzz::Require;

namespace {

void VisitedList(const std::string& file, const std::string& added, const std::string& path) {
  Require(WriteFileAtomic(path, file));
  rules::VisitedAddresses visited(path);
  const auto& items = visited.Items();
  Require(items.size() <= rules::VisitedAddresses::Kept);
  for (std::size_t i = 0; i < items.size(); ++i) {
    Require(!items[i].empty() && items[i].find('\n') == std::string::npos && Trimmed(items[i]) == items[i]);
    for (std::size_t j = 0; j < i; ++j) Require(items[i] != items[j]);
  }
  visited.Add(added);
  const rules::VisitedAddresses again(path);
  Require(again.Items() == visited.Items());
}

void NewWindowFile(const std::string& file, const std::string& address, const std::string& folder) {
  Require(WriteFileAtomic(folder + std::string(NewWindowFileName), file));
  const std::string first = NewWindowAddress(folder);
  Require(first.find('\n') == std::string::npos);
  Require(file.starts_with(first));

  RecordingLauncher launcher;
  Require(OpenInNewWindow(address, folder, "/nonexistent/", launcher));
  std::string line = address;
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  Require(TakeNewWindowAddress(folder) == line);
  if (!line.empty()) Require(ReadWholeFile(folder + std::string(NewWindowFileName)) == std::string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = korvane::fuzz::ScratchFolder("files");
  if (size == 0) return 0;
  const auto f = korvane::fuzz::Fields(data + 1, size - 1, 2);
  if (data[0] & 1)
    VisitedList(f[0], f[1], folder + "visited.txt");
  else
    NewWindowFile(f[0], f[1], folder);
  return 0;
}
