// The copy lists the window hands over (CR LF separated sources and targets, as typed names may
// make them): within a scratch folder, one list never writes a target twice, and each completed
// copy holds its source's bytes.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cachesearch/copy_engine.h"
#include "common/files.h"
#include "fuzz/fuzz_support.h"

using namespace cachesearch;
using korvane::fuzz::Require;

namespace {

// Names stay inside the scratch folder: a "/" would leave it. The window's names never hold a
// NUL (save names drop control characters), and the system would cut a name at one.
std::string Local(std::string text) {
  std::replace(text.begin(), text.end(), '/', '_');
  std::replace(text.begin(), text.end(), '\0', '_');
  return text;
}

const std::vector<std::string> kSources = {"s0", "s1.flv", "s 2"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = [] {
    const std::string f = korvane::fuzz::ScratchFolder("copy");
    if (chdir(f.c_str()) != 0) std::abort();
    return f;
  }();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    std::filesystem::remove_all(entry.path(), ec);
  for (std::size_t i = 0; i < kSources.size(); ++i)
    Require(
        korvane::WriteFileAtomic(folder + kSources[i], std::string(i * 7 + 1, static_cast<char>('a' + i))));

  const auto f = korvane::fuzz::Fields(data, size, 2);
  const std::string sources = Local(f[0]), targets = Local(f[1]);
  for (const std::string& line : SplitLines(targets))
    Require(line.find_first_of("\r\n") == std::string::npos);
  const std::vector<std::string> sourceNames = SplitLines(sources);
  std::vector<std::optional<std::string>> before;
  for (const std::string& name : sourceNames) before.push_back(korvane::ReadWholeFile(name));
  const CopyResult result = CopyFileList(sources, targets, 100, WalkControl{}, CopyNaming::Target, {});

  Require(result.written.size() <= sourceNames.size());
  for (std::size_t i = 0; i < result.written.size(); ++i)
    for (std::size_t j = 0; j < i; ++j) Require(result.written[i] != result.written[j]);
  if (result.status == CopyResult::Done) Require(result.filesCopied == sourceNames.size());
  // A target that is another source's name changes what later copies read: only lists that
  // write no source are compared with the sources as they were.
  for (const std::string& to : result.written)
    if (std::find(sourceNames.begin(), sourceNames.end(), to) != sourceNames.end()) return 0;
  for (std::size_t i = 0; i < result.filesCopied; ++i)
    Require(korvane::ReadWholeFile(result.written[i]) == before[i]);
  return 0;
}
