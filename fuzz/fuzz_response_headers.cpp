// A server's answer to a probe: any header block and first body bytes through the functions
// that read them, and any Location value through the address resolution.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/transfer/header_fields.h"
#include "korvane/transfer/http_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  static const std::vector<std::string> mim = {".flv:video/x-flv;video/flv;", ".mp4:video/mp4;",
                                               "nodot:text/plain;", ":", ""};
  std::string_view text(reinterpret_cast<const char*>(data), size);
  FindHeaderLine(text, "Content-Type:");
  StatusCode(text);
  ContentLength(text);
  // The size a ranged answer gives is digits or the unknown size, nothing else.
  const std::string total = ContentRangeTotal(text);
  if (total.empty() || total.find_first_not_of("0123456789") != std::string::npos) std::abort();
  ContentTypeExt(text, mim);
  ExtensionForType(text, mim);
  std::string location = LocationOf(text);
  ResolveLocation("http://a.test/dir/page?x=1", location);
  AddressExtension(text);
  HexOf(data, size < 1024 ? size : 1024);
  AtorSize(data, size);
  return 0;
}
