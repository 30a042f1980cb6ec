/*
 * Checks LocateBody and BodyReader in two ways: against entries that browsers wrote, whose bodies
 * must equal the origin files, and against synthetic entries built from Chromium-style
 * little-endian records and a Firefox-style metadata block. The synthetic cases cover sparse
 * ranges that are out of order, have gaps, overlap or are torn. They also cover stream entries
 * with and without the key hash, malformed entries that must read back as plain files, and the
 * Firefox chunk-hash arithmetic.
 */
#include "cachesearch/entry_body.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/test_folder.h"

namespace cachesearch {
namespace {

namespace fs = std::filesystem;
const fs::path kFixtures = fs::path(KORVANE_SOURCE_DIR) / "tests/fixtures/caches";

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads body.size bytes in one call, then checks that a further Read gives 0, so a body that reads
// too short or too long fails.
std::string WholeBody(const fs::path& p) {
  SourceFile file(p.string());
  EntryBody body = LocateBody(file);
  std::string out(static_cast<std::size_t>(body.size), '\0');
  BodyReader reader(file, body);
  EXPECT_EQ(reader.Read(out.data(), out.size()), out.size());
  char extra;
  EXPECT_EQ(reader.Read(&extra, 1), 0u);
  return out;
}

// The origin file whose address an entry's key names.
std::string OriginOf(const std::string& entry) {
  // The first origin name that follows a slash in the entry's bytes picks the expected file.
  for (const char* name : {"clip.flv", "song.mp3", "parts.mp3", "video.mp4", "pic.gif"})
    if (entry.find(std::string("/") + name) != std::string::npos) return Slurp(kFixtures / "origin" / name);
  ADD_FAILURE() << "entry names no origin";
  return {};
}

// Entries that real browsers wrote for media served from a local server: the body of each is
// the served file byte for byte.
TEST(EntryBody, RealBrowserEntriesGiveTheServedFile) {
  int entries = 0;
  for (const char* browser : {"chromium", "firefox"}) {
    for (const auto& e : fs::directory_iterator(kFixtures / browser)) {
      const std::string raw = Slurp(e.path());
      const std::string name = e.path().filename().string();
      std::string want = OriginOf(raw);
      // The "_0" beside a sparse "_s" keeps only the response headers.
      if (name.ends_with("_0") && fs::exists(e.path().parent_path() / (name.substr(0, 16) + "_s")))
        want.clear();
      EXPECT_TRUE(WholeBody(e.path()) == want) << browser << "/" << name;
      // Firefox fixtures must come out as Firefox, "_s" files as sparse, and every other Chromium
      // file as a stream entry, including the "_0" that holds only headers.
      EXPECT_EQ(BodyOf(e.path().string()).format, std::string(browser) == "firefox" ? EntryFormat::Firefox
                                                  : name.ends_with("_s") ? EntryFormat::ChromiumSparse
                                                                         : EntryFormat::ChromiumStream)
          << name;
      ++entries;
    }
  }
  // At least ten entries, so an empty fixture folder cannot pass.
  EXPECT_GE(entries, 10);
}

TEST(EntryBody, EntryStillBeingWrittenIsTheBytesAfterTheKey) {
  for (const auto& e : fs::directory_iterator(kFixtures / "partial")) {
    std::string origin = Slurp(kFixtures / "origin/clip.flv");
    // Each partial entry holds the key followed by clip.flv's first 1000 bytes, with no end
    // record.
    EXPECT_TRUE(WholeBody(e.path()) == origin.substr(0, 1000));
    EXPECT_EQ(ReadBodyHead(e.path().string(), 3), "FLV");
  }
}

// Little-endian helpers to build Chromium-style records.
std::string Le(std::uint64_t v, int n) {
  // The n low bytes of v, lowest first.
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}
std::string SimpleHeader(const std::string& key) {
  // Magic, version 5, key length and two zero 32-bit fields fill the 24-byte header; the key
  // follows.
  return Le(0xfcfb6d1ba7725c30ULL, 8) + Le(5, 4) + Le(key.size(), 4) + Le(0, 4) + Le(0, 4) + key;
}
std::string SparseRange(std::uint64_t offset, const std::string& data) {
  // A 32-byte record header (magic, logical offset, length, zero crc), then the data.
  return Le(0xeb97bf016553676bULL, 8) + Le(offset, 8) + Le(data.size(), 8) + Le(0, 8) + data;
}
std::string Eof(std::uint32_t flags, std::uint64_t stream_size) {
  // 24 bytes: magic, flags, zero crc, stream size and a zero pad. A flags value that includes 2
  // marks a key SHA-256 before this record.
  return Le(0xf4fa6f45970d41d8ULL, 8) + Le(flags, 4) + Le(0, 4) + Le(stream_size, 4) + Le(0, 4);
}

class SyntheticEntry : public ::testing::Test {
 protected:
  korvane::TestFolder folder_;  // one per test: ctest runs tests side by side
  fs::path dir_ = fs::path(folder_.Path()).parent_path();
  void SetUp() override { fs::create_directories(dir_); }
  // Each call makes a new numbered file, so the cases in one test never overwrite each other.
  fs::path Write(const std::string& bytes) {
    fs::path p = dir_ / ("f" + std::to_string(n_++));
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  int n_ = 0;
};

TEST_F(SyntheticEntry, SparseBodyIsTheContiguousDataFromOffsetZero) {
  const std::string h = SimpleHeader("1/0/_dk_x http://a.test/v.mp4");
  const struct {
    const char* name;
    std::string file;
    std::string body;
  } cases[] = {
      {"ranges out of order", h + SparseRange(3, "defg") + SparseRange(0, "abc"), "abcdefg"},
      {"gap ends the body", h + SparseRange(0, "abc") + SparseRange(5, "xyz"), "abc"},
      {"overlap is not repeated", h + SparseRange(0, "abcd") + SparseRange(2, "cdef"), "abcdef"},
      {"no range at zero", h + SparseRange(4, "abc"), ""},
      {"torn last range", h + SparseRange(0, "abc") + SparseRange(3, "defg").substr(0, 34), "abc"},
  };
  // In "torn last range", SparseRange(3, "defg") is 36 bytes. Cut to 34, its length runs past the
  // end of the file, so only "abc" remains.
  for (const auto& c : cases) {
    fs::path p = Write(c.file);
    EXPECT_EQ(WholeBody(p), c.body) << c.name;
    EXPECT_EQ(BodyOf(p.string()).size, static_cast<std::int64_t>(c.body.size())) << c.name;
  }
}

TEST_F(SyntheticEntry, StreamEntryWithAndWithoutKeyHash) {
  const std::string h = SimpleHeader("http://a.test/song.mp3");
  const std::string headers = "HTTP/1.1 200 OK";
  std::string sha(32, 'S');
  // Flags 3 include the key-hash flag 2, so the 32 hash bytes are skipped. The next line's flags 1
  // have no hash, and the third line's body is empty.
  EXPECT_EQ(WholeBody(Write(h + "BODY" + Eof(1, 0) + headers + sha + Eof(3, headers.size()))), "BODY");
  EXPECT_EQ(WholeBody(Write(h + "BODY" + Eof(1, 0) + headers + Eof(1, headers.size()))), "BODY");
  EXPECT_EQ(WholeBody(Write(h + Eof(1, 0) + headers + Eof(1, headers.size()))), "");
  // A key longer than the first read: the body's head is read where it lies.
  fs::path long_key =
      Write(SimpleHeader(std::string(5000, 'k')) + "BODY" + Eof(1, 0) + headers + Eof(1, headers.size()));
  // Asks for 13 bytes of a 4-byte body and gets the 4.
  EXPECT_EQ(ReadBodyHead(long_key.string(), 13), "BODY");
  EXPECT_EQ(ReadBodyHead(Write(h + "BODY" + Eof(1, 0) + headers + Eof(1, headers.size())).string(), 2), "BO");
}

TEST_F(SyntheticEntry, MalformedEntriesArePlainFiles) {
  const std::string key = "http://a.test/x";
  const std::string cases[] = {
      // key longer than the file
      Le(0xfcfb6d1ba7725c30ULL, 8) + Le(5, 4) + Le(100000, 4) + Le(0, 8) + "short",
      // end record whose stream 0 size points before the key
      SimpleHeader(key) + "BODY" + Eof(1, 5000),
      // last four bytes look like an offset, but no metadata stands there
      std::string("some text that ends in a small number") + std::string("\0\0\0\x05", 4),
      // too short for any format
      "ab",
  };
  // In the third case, offset 5 gives one chunk, so the header would start at 11 and need 11 + 32
  // + 1 + 4 = 48 bytes. The file has only 41, so it stays plain.
  for (const auto& bytes : cases) {
    fs::path p = Write(bytes);
    EntryBody body = BodyOf(p.string());
    EXPECT_EQ(body.format, EntryFormat::Plain) << bytes;
    EXPECT_EQ(WholeBody(p), bytes);
  }
}

TEST_F(SyntheticEntry, FirefoxMetadataAfterSeveralChunks) {
  // 300 KiB body: two chunk hashes before the metadata header.
  std::string body(300 * 1024, 'b');
  body.replace(0, 4, "FLV\x01");
  auto be = [](std::uint64_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  const std::string key = ":http://a.test/clip.flv";
  std::string meta = be(0xABCD) + "h1h2" + be(3) + be(1) + be(0) + be(0) + be(0) + be(0) + be(key.size()) +
                     be(0) + key + std::string(1, '\0') + "response-head\0x";
  // The trailing offset is the body's size, so the metadata starts right after the body; the key
  // size is the seventh header field.
  fs::path p = Write(body + meta + be(body.size()));
  EXPECT_EQ(BodyOf(p.string()).format, EntryFormat::Firefox);
  EXPECT_EQ(WholeBody(p), body);
  // One chunk hash fewer: the header is not where it should be.
  std::string wrong = be(0xABCD) + "h1" + meta.substr(8);
  // The header is then read two bytes early, and its version field comes out as 0x00030000, above
  // 15, so the file is plain.
  EXPECT_EQ(BodyOf(Write(body + wrong + be(body.size())).string()).format, EntryFormat::Plain);
}

}  // namespace
}  // namespace cachesearch
