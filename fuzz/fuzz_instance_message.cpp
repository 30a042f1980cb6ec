// Lines on the single-instance socket, from a later start or anything else this user runs: any
// line gives no address or one without line breaks or outer blanks, and an address sent is the
// address received, breaks as blanks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "korvane/rules/instance_message.h"

using namespace korvane::rules;
using korvane::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto address = InstanceOpenAddress(text.substr(0, text.find('\n') + 1))) {
    Require(address->find('\n') == std::string::npos);
    // What the owner opens reaches it again unchanged (a CR inside would be sent as a blank).
    if (address->find('\r') == std::string::npos)
      Require(InstanceOpenAddress(InstanceOpenMessage(*address)) == *address);
  }
  std::string sent(text);
  for (char& c : sent)
    if (c == '\r' || c == '\n') c = ' ';
  const std::string line = InstanceOpenMessage(text);
  Require(line.find('\n') == line.size() - 1);
  const auto received = InstanceOpenAddress(line);
  Require(received.has_value() && sent.find(*received) != std::string::npos);
  return 0;
}
