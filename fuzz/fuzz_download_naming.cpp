// Titles, kinds and addresses come from web pages: whatever they hold, the name a download is
// saved under stays one name inside the download folder, fits with ".part", and a cut never
// splits a UTF-8 character of a valid title.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/file_names.h"
#include "korvane/transfer/download_naming.h"

namespace {

using namespace korvane;

bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// The reserved path is folder + "/" + a single name, and its ".part" file exists.
void CheckReserved(const std::string& folder, const std::string& path) {
  if (path.empty()) return;
  const std::filesystem::path p(path);
  if (p.parent_path() != std::filesystem::path(folder)) abort();
  const std::string name = p.filename().string();
  if (name.empty() || name == "." || name == ".." ||
      name.size() + PartialFileSuffix.size() > kMaxFileNameBytes)
    abort();
  const std::string part = path + std::string(PartialFileSuffix);
  if (!std::filesystem::is_regular_file(part)) abort();
  std::filesystem::remove(part);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    std::error_code ec;
    std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    std::string f = base + "/korvane-fuzz-naming-" + std::to_string(getpid());
    std::filesystem::create_directories(f);
    return f;
  }();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // title \x01 kind \x01 address
  const std::size_t a = input.find('\x01');
  const std::string_view title = input.substr(0, a);
  const std::string_view rest = a == std::string_view::npos ? std::string_view() : input.substr(a + 1);
  const std::size_t b = rest.find('\x01');
  const std::string_view kind = rest.substr(0, b);
  const std::string_view address = b == std::string_view::npos ? std::string_view() : rest.substr(b + 1);

  ShownRow row;
  row.Title = std::string(title);
  row.Info = std::string(kind);
  row.Address = std::string(address);
  row.Kind = std::string(kind);
  const std::string fullTitle = DownloadTitle(row);
  if (fullTitle.empty()) abort();

  for (const std::string& name :
       {DownloadFileName(fullTitle, kind, address), DownloadFileName(title, kind, address)}) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos || name.size() + PartialFileSuffix.size() > kMaxFileNameBytes)
      abort();
    if (ValidUtf8(title) && ValidUtf8(kind) && !ValidUtf8(name)) abort();
    const auto path = ReserveDownloadTarget(folder, name, {});
    if (!path) abort();  // a name DownloadFileName gives is always usable
    CheckReserved(folder, *path);
  }
  // Any bytes as a name: refused, or reserved inside the folder.
  const auto any = ReserveDownloadTarget(folder, std::string(input.substr(0, 300)), {});
  CheckReserved(folder, any ? *any : std::string());
  return 0;
}
