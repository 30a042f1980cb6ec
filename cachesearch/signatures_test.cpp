/*
 * Checks signature typing in layers: HexText on raw bytes, then MatchSignature on a table of small
 * patterns in both flavours, then the cases that must throw. After that come LoadSignatureList's
 * line endings, sniffing real files in a test folder, and the shipped sgn.txt against sample
 * leading bytes. Every list is tried in order, so earlier lines can shadow later ones.
 */
#include "cachesearch/signatures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/test_folder.h"

namespace cachesearch {
namespace {

using F = SignatureFlavour;

std::string Hex(std::string_view bytes) { return HexText(bytes); }

TEST(HexText, TwoUppercaseDigitsPerByteAtMostThirteenBytes) {
  EXPECT_EQ(HexText(""), "");
  EXPECT_EQ(HexText(std::string("\x00\xab\xFF", 3)), "00ABFF");
  // 20 bytes are cut to 13, giving 26 digits.
  EXPECT_EQ(HexText(std::string(20, 'A')).size(), 26u);
}

struct MatchCase {
  const char* name;
  SignatureList list;
  std::string hex;
  F flavour;
  std::string want;
};

TEST(MatchSignature, Rules) {
  // 26 digits is the hex text of a full 13 bytes.
  const std::string thirteen(26, '0');
  // In "x8x66747970" the first literal is empty and the group skips 8 digits before 8 literal
  // ones; in "00x4_bad" the group never closes, so the next line decides.
  const MatchCase cases[] = {
      {"plain prefix", {"464C56_flv"}, "464C5601", F::Vantrel, "flv"},
      {"pattern and type are trimmed", {" 464C56 _ flv "}, "464C5601", F::Vantrel, "flv"},
      {"only the first _ separates", {"464C56_f_v"}, "464C56", F::Vantrel, "f_v"},
      {"hex shorter than a plain pattern", {"464C5601_flv"}, "464C56", F::Vantrel, ""},
      {"lowercase pattern never matches", {"464c56_flv"}, "464C56", F::Vantrel, ""},
      {"earlier line wins", {"4944_first", "494433_second"}, "49443303", F::Vantrel, "first"},
      {"no line matches", {"464C56_flv"}, "FFD8FF", F::Vantrel, ""},
      {"empty hex matches nothing", {"x0x_any", "00_zero"}, "", F::Vantrel, ""},
      {"skip counts half-bytes", {"x8x66747970_mp4"}, "0000001866747970", F::Vantrel, "mp4"},
      {"skip then wrong literal", {"x8x66747970_mp4"}, "0000001866747971", F::Vantrel, ""},
      {"shorter than required length", {"x8x66747970_mp4"}, "00000018667479", F::Vantrel, ""},
      {"odd skip", {"Ax3x5_t"}, "A0005", F::Vantrel, "t"},
      {"literal between skips",
       {"52494646x8x41564920_avi"},
       "52494646"
       "11223344"
       "41564920",
       F::Vantrel,
       "avi"},
      {"skip reaching exactly the end matches", {"00x24x_end"}, thirteen, F::Vantrel, "end"},
      {"skip reaching the end ignores what follows", {"00x24xFF_end"}, thirteen + "", F::Vantrel, ""},
      {"unclosed skip group types nothing", {"00x4_bad", "00_ok"}, "0000", F::Vantrel, "ok"},
      {"blank line does not shadow later lines", {"", "  ", "00_ok"}, "00", F::Korvane, "ok"},
      {"empty pattern never matches", {"_all", "00_ok"}, "00", F::Vantrel, "ok"},
      {"line without _ in Vantrel", {"464C56", "464C56_flv"}, "464C56", F::Vantrel, "flv"},
      {"line without _ in Korvane", {"464C56", "464C56_flv"}, "464C56", F::Korvane, "464C56"},
      {"stray x in a Korvane line", {"flx", "464C56_flv"}, "464C56", F::Korvane, "flv"},
  };
  // The case name is printed with a failure, so the broken rule is named.
  for (const auto& c : cases) EXPECT_EQ(MatchSignature(c.hex, c.list, c.flavour), c.want) << c.name;
}

TEST(MatchSignature, SkipGroupNotANumberRaises) {
  EXPECT_THROW(MatchSignature("0000000000", {"x8ax00_bad"}, F::Vantrel), SignatureError);
  EXPECT_THROW(MatchSignature("0000000000", {"00xx00_bad"}, F::Vantrel), SignatureError);
  // A Korvane line without "_" whose text has two x is read as a pattern too.
  EXPECT_THROW(MatchSignature("0000", {"taxbxc"}, F::Korvane), SignatureError);
  // An earlier matching line returns before the malformed one is read.
  EXPECT_EQ(MatchSignature("00", {"00_ok", "x8ax_bad"}, F::Vantrel), "ok");
}

TEST(LoadSignatureList, AnyLineEndAndEmptyFile) {
  korvane::TestFolder folder;
  std::filesystem::path dir = folder.Path();
  {
    // One file mixing CR LF, LF and CR, without a final break, must give four lines.
    std::ofstream(dir / "a.txt", std::ios::binary) << "A_a\r\nB_b\nC_c\rD_d";
    std::ofstream(dir / "empty.txt", std::ios::binary);
  }
  EXPECT_EQ(*LoadSignatureList((dir / "a.txt").string()), (SignatureList{"A_a", "B_b", "C_c", "D_d"}));
  EXPECT_TRUE(LoadSignatureList((dir / "empty.txt").string())->empty());
  const auto missing = LoadSignatureList((dir / "missing.txt").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "cannot read " + (dir / "missing.txt").string());
}

TEST(SniffFileType, ReadsTheLeadingBytes) {
  korvane::TestFolder folder;
  std::filesystem::path dir = folder.Path();
  {
    // 3 + 2 + 100 bytes, so the body size reported is 105.
    std::ofstream(dir / "clip", std::ios::binary) << "FLV\x01\x05" << std::string(100, 'x');
    std::ofstream(dir / "empty", std::ios::binary);
  }
  // "x0x_any" would match any non-empty text, so the empty file shows that the empty-hex check
  // runs first.
  SignatureList list{"464C56_flv", "x0x_any"};
  EXPECT_EQ(SniffFileType((dir / "clip").string(), list, F::Vantrel), "flv");
  EXPECT_EQ(SniffFileType((dir / "empty").string(), list, F::Vantrel), "");
  // Korvane gives the same type because the matching line has '_'.
  SniffedFile clip = SniffFileTypeAndSize((dir / "clip").string(), list, F::Korvane);
  EXPECT_EQ(clip.type, "flv");
  EXPECT_EQ(clip.size, 105);
  EXPECT_THROW(SniffFileType((dir / "missing").string(), list, F::Vantrel), std::system_error);
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);  // refused at once, not waited on
  EXPECT_THROW(SniffFileType((dir / "pipe").string(), list, F::Vantrel), std::system_error);
}

// The shipped sgn.txt: every line is well-formed and the leading bytes of each format get the
// expected type, the more specific lines winning over the general ones.
TEST(ShippedSignatures, TypesTheMediaFormats) {
  const SignatureList list = *LoadSignatureList(std::string(KORVANE_SOURCE_DIR) + "/data/sgn.txt");
  ASSERT_FALSE(list.empty());
  // Each line must have '_' so both flavours read it alike, and 26 digits reach every count check,
  // since all counts are parsed before matching.
  for (const auto& line : list) {
    EXPECT_NE(line.find('_'), std::string::npos) << line;
    EXPECT_NO_THROW(MatchSignature(std::string(26, 'F'), {line}, F::Korvane)) << line;
  }
  using namespace std::string_literals;
  // Samples expecting "" are ones no line may type.
  const struct {
    std::string bytes, type;
  } samples[] = {
      {"ID3\x04\x00\x00\x00\x00\x00\x21TIT2"s, "mp3"},
      {"\xFF\xFB\x90\x64\x00\x00\x00\x00\x00\x00\x00\x00\x00"s, "mp3"},
      {"\xFF\xF3\x48\xC4\x00\x00\x00\x00"s, "mp3"},
      {"\xFF\xF1\x50\x80\x00\x1F\xFC"s, ""},  // AAC in ADTS is not mp3
      {"FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00"s, "flv"},
      {"\x00\x00\x00\x20"
       "ftypisom\x00\x00\x02\x00"s,
       "mp4"},
      {"\x00\x00\x00\x1C"
       "ftypM4A \x00\x00\x00\x00"s,
       "mp4"},
      {"\x00\x00\x00\x18"
       "ftyp3gp4\x00\x00\x00\x00"s,
       "3gp"},
      {"\x00\x00\x00\x14"
       "ftypqt  \x20\x05\x03\x00"s,
       "mov"},
      {"\x00\x00\x00\x08"
       "wide\x00\x00\x00\x00\x00"s,
       "mov"},
      {"\x00\x00\x00\x18"
       "styp"
       "msdh"s,
       "mp4"},
      {"RIFF\x24\x10\x00\x00"
       "AVI LIST"s,
       "avi"},
      {"RIFF\x24\x10\x00\x00"
       "WAVEfmt "s,
       ""},
      {"\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"s, "wmv"},
      {"\x00\x00\x01\xBA\x44\x00\x04\x00\x04\x01"s, "mpg"},
      {"\x00\x00\x01\xB3\x16\x00\xF0\x13"s, "mpg"},
      {"\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01"s, "jpg"},
      {"\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR"s, "png"},
      {"GIF89a\x01\x00\x01\x00\x80\x00\x00"s, "gif"},
      {"GIF87a\x01\x00\x01\x00\x80\x00\x00"s, "gif"},
      {"BM\x3A\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00"s, "bmp"},
      {"BMW 320i"s, ""},
      {"\x00\x00\x01\x00\x01\x00\x10\x10\x00\x00\x01\x00\x20"s, "ico"},
      {"\x00\x00\x02\x00\x01\x00\x20\x20\x00\x00\x05\x00\x05"s, "cur"},
      {"FWS\x0A\x10\x00\x00\x00\x78\x00\x05\x5F\x00"s, "swf"},
      {"CWS\x0A\x10\x00\x00\x00\x78\x9C\x00\x00\x00"s, "swf"},
      {"ZWS\x0D\x10\x00\x00\x00\x20\x00\x00\x00\x5D"s, "swf"},
      {"\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01"s, "webm"},
      {"<!DOCTYPE html>"s, ""},
      {""s, ""},
  };
  // Each sample is typed under both flavours, which must agree because every line has '_'.
  for (const auto& s : samples) {
    EXPECT_EQ(MatchSignature(Hex(s.bytes), list, F::Vantrel), s.type) << Hex(s.bytes);
    EXPECT_EQ(MatchSignature(Hex(s.bytes), list, F::Korvane), s.type) << Hex(s.bytes);
  }
}

}  // namespace
}  // namespace cachesearch
