// Whole "mim.txt" files, as a user may edit them, asked for the extension of server-sent content
// types: the extension is a trimmed piece of a line that lists the type, with no ":" in it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "korvane/transfer/header_fields.h"

using namespace korvane;
using korvane::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = korvane::fuzz::ScratchPath("mim");
  const auto f = korvane::fuzz::Fields(data, size, 2);
  Require(WriteFileAtomic(path, f[0]));
  const auto lines = ReadLines(path);
  Require(lines.has_value());
  for (const std::string& line : *lines) Require(line.find('\n') == std::string::npos);
  // The headers a server sent; their type is looked up as well as a few common ones.
  const std::string headers = "HTTP/1.1 200 OK\r\nContent-Type: " + f[1] + "\r\n\r\n";
  for (const std::string& type : {ContentTypeOf(headers), std::string("video/mp4"), f[1]}) {
    const std::string ext = ExtensionForType(type, *lines);
    if (ext.empty()) continue;
    Require(ext.find(':') == std::string::npos && std::string(Trimmed(ext)) == ext);
    bool listed = false;
    for (const std::string& line : *lines) listed = listed || line.find(type + ";") != std::string::npos;
    Require(listed);
  }
  ContentTypeExt(headers, *lines);
  return 0;
}
