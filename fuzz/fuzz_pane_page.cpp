// Page-supplied texts in the links pane: every field of up to four rows is fuzzed. The page may
// only hold the markup the template gives for rows of the same shape (the same linkable
// addresses, marks, audio class and info presence); its tag and attribute structure is compared
// with the template's for harmless texts, and every link goes to an http, https or ftp address.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "korvane/links/media_link.h"
#include "korvane/links/pane_page.h"

namespace {

using namespace korvane;
using korvane::fuzz::Require;

struct Tag {
  std::string name;                     // "a", "/a", ...
  std::vector<std::string> attributes;  // names, in order
  std::vector<std::string> values;      // unescaped as written
  bool operator==(const Tag& o) const { return name == o.name && attributes == o.attributes; }
};

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/';
}

// A browser's view of the markup, reduced: every "<" opens a tag; text between tags must hold
// no ">" and no raw quote could have ended an attribute early.
std::vector<Tag> Tags(std::string_view page) {
  std::vector<Tag> tags;
  std::size_t i = 0;
  while (i < page.size()) {
    if (page[i] == '>') std::abort();  // a ">" outside a tag: something broke out
    if (page[i] != '<') {
      ++i;
      continue;
    }
    ++i;
    Tag tag;
    while (i < page.size() && IsNameChar(page[i])) tag.name += page[i++];
    Require(!tag.name.empty());
    for (;;) {
      while (i < page.size() && (page[i] == ' ' || page[i] == '\t' || page[i] == '\r' || page[i] == '\n'))
        ++i;
      Require(i < page.size());
      if (page[i] == '>') {
        ++i;
        break;
      }
      std::string name;
      while (i < page.size() && IsNameChar(page[i])) name += page[i++];
      Require(!name.empty() && i + 1 < page.size() && page[i] == '=' && page[i + 1] == '"');
      i += 2;
      const std::size_t end = page.find('"', i);
      Require(end != std::string_view::npos);
      std::string value(page.substr(i, end - i));
      Require(value.find_first_of("<>") == std::string::npos);
      tag.attributes.push_back(std::move(name));
      tag.values.push_back(std::move(value));
      i = end + 1;
    }
    tags.push_back(std::move(tag));
  }
  return tags;
}

// A row of harmless texts that takes the same branches as `row` does.
ShownRow HarmlessLike(const ShownRow& row) {
  ShownRow same;
  same.Title = "T";
  same.Info = StripAnchors(row.Info).empty() ? "" : "i";
  // The extension counts only after the last "." with no ":" or "\" behind it.
  const auto last = row.Address.find_last_of(".\\:");
  const bool audioByAddress = last != std::string::npos && row.Address[last] == '.' &&
                              AsciiLowerCase(row.Address.substr(last)) == ".mp3";
  same.Address = std::string(IsLinkableAddress(row.Address) ? "http://a.test/v" : "v") +
                 (audioByAddress ? ".mp3" : ".flv");
  same.Kind = row.Kind == "mp3" ? "mp3" : "flv";
  switch (LinkMarkOf(row.AltAddress, row.Address)) {
    case LinkMark::Plain:
      same.AltAddress = "-";
      break;
    case LinkMark::Failed:
      same.AltAddress = same.Address;
      break;
    case LinkMark::Page:
      same.AltAddress = "http://b.test/";
      break;
  }
  same.Duration = "1:00";
  same.Size = "100";
  return same;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t rowCount = data[0] % 4 + 1;
  const auto f = korvane::fuzz::Fields(data + 1, size - 1, rowCount * 7 + 2);
  std::vector<ShownRow> rows, harmless;
  for (std::size_t r = 0; r < rowCount; ++r) {
    const std::string* p = &f[r * 7];
    ShownRow row;
    row.Title = p[0], row.Info = p[1], row.Address = p[2], row.Duration = p[3];
    row.Size = p[4], row.AltAddress = p[5], row.Kind = p[6];
    harmless.push_back(HarmlessLike(row));
    rows.push_back(std::move(row));
  }
  PaneTexts texts;
  texts.hint = f[rowCount * 7];
  texts.pageHint = f[rowCount * 7 + 1];

  const std::vector<Tag> got = Tags(RenderPane(rows, texts));
  const std::vector<Tag> want = Tags(RenderPane(harmless, PaneTexts{}));
  Require(got == want);
  for (const Tag& tag : got)
    for (std::size_t k = 0; k < tag.attributes.size(); ++k)
      if (tag.attributes[k] == "href") Require(IsLinkableAddress(tag.values[k]));
  return 0;
}
