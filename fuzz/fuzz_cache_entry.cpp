// Cache files and signature lines from outside: the input's first line is a signature line, the
// rest a cache file whose body is located, read whole and typed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "cachesearch/entry_body.h"
#include "cachesearch/signatures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cachesearch;
  // Built once per process; the pid keeps parallel fuzzing processes apart, and /dev/shm keeps
  // rewrites in memory when present.
  static const std::string path = [] {
    std::error_code ec;
    std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    return base + "/korvane-fuzz-entry-" + std::to_string(getpid());
  }();
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t nl = input.find('\n');
  std::string line = nl == std::string::npos ? input : input.substr(0, nl);
  // Without a newline, the whole input is the signature line and the cache file is empty.
  std::string file = nl == std::string::npos ? std::string() : input.substr(nl + 1);
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << file; }

  // The stream above is closed by its scope, so the file is complete before it is read.
  SourceFile source(path);
  EntryBody body = LocateBody(source);
  std::int64_t sum = 0;
  // Every segment must be non-empty and lie inside the written file, and their lengths must add up
  // to the body size.
  for (const BodySegment& s : body.segments) {
    if (s.offset < 0 || s.length <= 0 || s.offset + s.length > static_cast<std::int64_t>(file.size()))
      __builtin_trap();
    sum += s.length;
  }
  if (sum != body.size || body.size > static_cast<std::int64_t>(file.size())) __builtin_trap();
  std::string whole(static_cast<std::size_t>(body.size), '\0');
  BodyReader reader(source, body);
  // The reader must deliver exactly the body's size across its segments.
  if (reader.Read(whole.data(), whole.size()) != whole.size()) __builtin_trap();

  for (auto flavour : {SignatureFlavour::Korvane, SignatureFlavour::Vantrel}) {
    // Only SignatureError is tolerated; any other exception escapes and counts as a failure.
    try {
      MatchSignature(HexText(whole), {line}, flavour);
    } catch (const SignatureError&) {
    }
  }
  return 0;
}
