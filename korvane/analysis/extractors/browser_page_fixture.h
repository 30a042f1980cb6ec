/*
 * Gives extractor tests a real PageAnalysis wired to a LinkList, set page texts, a simulated clock
 * and a recorder in place of fetching secondary documents. BrowserPage owns all of these. Entries
 * and Seeds read back what the analysis wrote, into the link list and the probe cache.
 */
#pragma once
// Test harness for the extractors that read the page through its browser: a page analysis over
// given texts, a simulated clock and a recorder of secondary-document requests.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "korvane/analysis/given_page_texts.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/sim_clock.h"

namespace korvane::testing {

struct RecordedRequest {
  int tag;
  std::string address;
  bool operator==(const RecordedRequest&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const RecordedRequest& r) {
  return os << r.tag << " " << r.address;
}

// Records each request's tag and address instead of fetching it, so tests can compare the whole
// list.
struct RecordingSecondary : SecondaryDocuments {
  std::vector<RecordedRequest> requests;
  void Request(int tag, const std::string& address) override { requests.push_back({tag, address}); }
};

// Counts RenderPane calls so tests can see whether the pane was redrawn.
struct CountingView : LinkListView {
  int renders = 0;
  void RenderPane() override { ++renders; }
};

// The fields an extractor decides; PageAddress is always the page's own address.
struct Entry {
  // Defaults let a case give only the title, info and address.
  Entry(std::string title, std::string info, std::string address, std::string duration = {},
        std::string size = {}, std::string kind = {})
      : title(std::move(title)),
        info(std::move(info)),
        address(std::move(address)),
        duration(std::move(duration)),
        size(std::move(size)),
        kind(std::move(kind)) {}
  std::string title, info, address, duration, size, kind;
  bool operator==(const Entry&) const = default;
};

// Lets gtest print entries in failure messages, with each field shown.
inline std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "{" << e.title << " | " << e.info << " | " << e.address << " | " << e.duration << " | "
            << e.size << " | " << e.kind << "}";
}

struct BrowserPage {
  // The address set here is what Entries expects on every record.
  explicit BrowserPage(std::string address = {}) { analysis.CurrentPageAddress = std::move(address); }

  // Members are built in declaration order, so everything links and analysis refer to must be
  // declared above them.
  ProbeCache cache;
  ProbeGenerationCounter generation{0};
  CountingView view;
  LinkList links{cache, generation, view};
  GivenPageTexts texts;
  SimClock clock;
  RecordingSecondary secondary;
  PageAnalysis analysis{links, texts, clock, secondary};

  std::vector<Entry> Entries() const {
    std::vector<Entry> out;
    // Besides collecting the fields, each record must carry the page's address and "-" as
    // AltAddress; a mismatch fails the test but the entry is still returned.
    for (std::size_t i = 0; i < links.PageLinks.RecordCount(); ++i) {
      const MediaLink r = links.PageLinks.Record(i);
      EXPECT_EQ(r.PageAddress, analysis.CurrentPageAddress);
      EXPECT_EQ(r.AltAddress, "-");
      out.push_back({r.Title, r.Info, r.Address, r.Duration, r.Size, r.Kind});
    }
    return out;
  }

  // ProbeCache lines, each "address|final|size|kind".
  std::vector<std::string> Seeds() const {
    std::vector<std::string> out;
    for (const auto& line : cache.Lines()) {
      std::string shown = line;
      // Replaces every FieldSeparator with "|" so expected lines can be written plainly.
      for (std::size_t at; (at = shown.find(FieldSeparator)) != std::string::npos;)
        shown.replace(at, FieldSeparator.size(), "|");
      out.push_back(shown);
    }
    return out;
  }
};

}  // namespace korvane::testing
