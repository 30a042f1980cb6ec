/*
 * Checks that InstanceOpenMessage makes exactly one line and that InstanceOpenAddress recovers its
 * address, trimmed. Line breaks inside an address become blanks. After trimming, only a line
 * starting with upper-case "OPEN " is a message.
 */
#include "korvane/rules/instance_message.h"

#include <gtest/gtest.h>

namespace korvane::rules {
namespace {

TEST(InstanceMessage, AnAddressSentComesBackOnOneLine) {
  struct Case {
    std::string address, received;
  } cases[] = {
      {"http://a.test/x?y=1", "http://a.test/x?y=1"},
      // The owner's home page: "OPEN" alone, once trimmed, was refused, so a plain second start
      // opened nothing.
      {"", ""},
      {"http://a.test/\r\nOPEN http://evil.test/", "http://a.test/  OPEN http://evil.test/"},
      {"  http://a.test/ \t", "http://a.test/"},
  };
  for (const auto& c : cases) {
    const std::string line = InstanceOpenMessage(c.address);
    // The only "\n" is the last character. An address carrying CRLF and a second OPEN therefore
    // arrives as one address with two blanks, not as two messages.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << c.address;
    EXPECT_EQ(InstanceOpenAddress(line), c.received) << c.address;
  }
}

TEST(InstanceMessage, OnlyAnOpenLineIsAMessage) {
  for (const char* line : {"", "OPENED", "open http://a.test/", "GET / HTTP/1.1\r\n", "XOPEN a\n"})
    EXPECT_EQ(InstanceOpenAddress(line), std::nullopt) << line;
  EXPECT_EQ(InstanceOpenAddress(" \tOPEN  a \r\n"), "a");
  EXPECT_EQ(InstanceOpenAddress("OPEN\n"), "");
}

}  // namespace
}  // namespace korvane::rules
