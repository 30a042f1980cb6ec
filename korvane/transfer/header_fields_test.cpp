/*
 * Tests the header readers on raw blocks with odd case, odd spacing and missing fields, and also
 * the Content-Range total, hex output, the ".ator" size and address extensions. Wherever the
 * readers return UnknownSize, the tests expect the text "99000000000".
 */
#include "korvane/transfer/header_fields.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Each line is "name:type;type;...". The extension is what follows the point in the name, and
// "nodot" has no point.
const std::vector<std::string> kMim = {".flv:video/x-flv;video/flv;", ".mp4:video/mp4;",
                                       "video.htm:text/html;", "nodot:text/plain;"};

TEST(HeaderFields, FieldsOfARawBlock) {
  // The block mixes letter cases, puts two blanks after one colon and a trailing blank on the
  // Location value, and adds an X-Location line that must not match Location.
  const std::string h =
      "HTTP/1.1 302 Found\r\ncontent-length:  1234abc\r\nContent-Type: video/x-flv; charset=x\r\n"
      "LOCATION:   /next?a=1 \r\nX-Location: no\r\n\r\n";
  EXPECT_EQ(FindHeaderLine(h, "content-TYPE:"), "Content-Type: video/x-flv; charset=x");
  EXPECT_EQ(FindHeaderLine(h, "Missing:"), "");
  EXPECT_EQ(StatusCode(h), 302);
  // Only the leading digits of "1234abc" count.
  EXPECT_EQ(ContentLength(h), "1234");
  EXPECT_EQ(ContentTypeOf(h), "video/x-flv");
  EXPECT_EQ(ContentTypeExt(h, kMim), "flv");
  EXPECT_EQ(LocationOf(h), "/next?a=1");
}

// Cases: no block at all, a status line without digits, a length that starts with a letter, an
// "HTTP/2" status line, a zero length (which is a known size), and a type whose line gives "mp4".
TEST(HeaderFields, MissingOrOddValues) {
  struct Case {
    std::string headers;
    int status;
    std::string length, ext;
  } cases[] = {
      {"", 0, "99000000000", ""},
      {"HTTP/1.1 abc\r\n", 0, "99000000000", ""},
      {"HTTP/1.0 200\r\nContent-Length: x1\r\nContent-Type: text/html\r\n", 200, "99000000000", "htm"},
      {"HTTP/2 404\r\ncontent-type: text/plain\r\n", 404, "99000000000", ""},  // line without a point
      {"HTTP/1.1 200 OK\r\nContent-Type: application/x-unknown\r\nContent-Length: 0\r\n", 200, "0", ""},
      {"HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n", 200, "99000000000", "mp4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StatusCode(c.headers), c.status) << c.headers;
    EXPECT_EQ(ContentLength(c.headers), c.length) << c.headers;
    EXPECT_EQ(ContentTypeExt(c.headers, kMim), c.ext) << c.headers;
  }
}

TEST(HeaderFields, ContentRangeTotal) {
  struct Case {
    std::string value, total;
  } cases[] = {
      {"Content-Range: bytes 0-1023/2000000", "2000000"},
      {"content-range:bytes 0-1023/5000000000 ", "5000000000"},  // beyond 32 bits
      {"Content-Range: bytes */0", "0"},                          // the answer to a range of nothing
      {"Content-Range: bytes 0-1023/*", "99000000000"},           // length not known
      {"Content-Range: bytes 0-1023/12x", "99000000000"},
      {"Content-Range: bytes 0-1023/", "99000000000"},
      {"Content-Range: bytes 0-1023", "99000000000"},
      {"Content-Length: 1024", "99000000000"},
  };
  // Each value sits between a 206 status line and a closing blank line.
  for (const auto& c : cases)
    EXPECT_EQ(ContentRangeTotal("HTTP/1.1 206 Partial Content\r\n" + c.value + "\r\n\r\n"), c.total) << c.value;
}

TEST(HeaderFields, HexAndAtorSize) {
  const unsigned char bytes[] = {0x00, 0x0F, 0xA0, 0xFF};
  EXPECT_EQ(HexOf(bytes, 4), "000FA0FF");
  EXPECT_EQ(HexOf(bytes, 0), "");

  // "atorrent", 8 bytes of anything, H = 4 at offset 16, then the size at 24 + 4.
  std::string ator = "atorrent" + std::string(8, 'x') + std::string("\x04\0\0\0", 4) + std::string(8, 'y');
  std::string size = std::string("\x00\x10\x00\x00\x01\x00\x00\x00", 8);  // 0x100001000
  auto u = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
  // Header length 4 puts the size at 24 + 4 = 28, and all 36 bytes are passed.
  EXPECT_EQ(AtorSize(u(ator + size), ator.size() + 8), "4294971392");
  // The count stops one byte short of the size field.
  EXPECT_EQ(AtorSize(u(ator + size), ator.size() + 7), "99000000000");  // beyond the bytes read
  std::string other = "ntorrent" + ator.substr(8) + size;
  // A different first letter in the mark fails the check.
  EXPECT_EQ(AtorSize(u(other), other.size()), "99000000000");
  std::string hugeH =
      "atorrent" + std::string(8, 'x') + std::string("\xFF\xFF\xFF\xFF", 4) + std::string(20, 'z');
  // Length 0xFFFFFFFF puts the size offset far past the 40 bytes given.
  EXPECT_EQ(AtorSize(u(hugeH), hugeH.size()), "99000000000");
}

TEST(HeaderFields, AddressExtension) {
  struct Case {
    const char* address;
    const char* ext;
  } cases[] = {{"http://a.test/f/x.ATOR", ".ATOR"},
               {"http://a.test/x.mp3?id=1", ".mp3?id=1"},
               {"http://a.test/download", ".test/download"},
               {"http://host:80/a", ""},
               {"abc", ""}};
  // Cases: letter case and query are kept; a path without a point takes the host's point; an
  // address with no point gives nothing.
  for (const auto& c : cases) EXPECT_EQ(AddressExtension(c.address), c.ext) << c.address;
}

}  // namespace
}  // namespace korvane
