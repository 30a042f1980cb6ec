#pragma once
// A page for the layout extractors' tests: given texts, a simulated clock, a silent pane, and
// entries read back field by field.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "korvane/analysis/given_page_texts.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/sim_clock.h"
#include "korvane/links/link_list.h"

namespace korvane::layout_test {

// Title, Info, Address, Duration, Size, PageAddress, AltAddress, Kind.
using Fields = std::array<std::string, 8>;

struct NoSecondary : SecondaryDocuments {
  void Request(int, const std::string&) override {}
};

struct TestPage {
  explicit TestPage(std::string address = "http://www.site.test/page") {
    analysis.CurrentPageAddress = std::move(address);
  }

  ProbeCache cache;
  ProbeGenerationCounter generation{0};
  LinkListView view;
  LinkList links{cache, generation, view};
  GivenPageTexts texts;
  SimClock clock;
  NoSecondary secondary;
  PageAnalysis analysis{links, texts, clock, secondary};

  // An entry as the extractors of these layouts write it: Info empty, the page as PageAddress.
  Fields Entry(std::string title, std::string address, std::string duration = {}, std::string size = {},
               std::string altAddress = "-", std::string kind = {}) const {
    return {std::move(title),      "",
            std::move(address),    std::move(duration),
            std::move(size),       analysis.CurrentPageAddress,
            std::move(altAddress), std::move(kind)};
  }

  std::vector<Fields> Entries() const {
    std::vector<Fields> out;
    for (std::size_t r = 0; r < links.PageLinks.RecordCount(); ++r) {
      Fields f;
      for (int i = 0; i < LinkFieldCount; ++i) f[i] = links.PageLinks.Field(r, static_cast<LinkField>(i));
      out.push_back(f);
    }
    return out;
  }

  std::vector<std::pair<std::string, std::string>> TitlesAndAddresses() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i < links.PageLinks.RecordCount(); ++i)
      out.emplace_back(links.PageLinks.Field(i, LinkField::Title),
                       links.PageLinks.Field(i, LinkField::Address));
    return out;
  }

  // The line that seeding an address puts into the probe cache.
  static std::string SeedLine(const std::string& address) {
    return address + std::string(FieldSeparator) + "-" + std::string(FieldSeparator) +
           std::string(UnknownSize) + std::string(FieldSeparator);
  }
  std::vector<std::string> CacheLines() const { return {cache.Lines().begin(), cache.Lines().end()}; }
};

}  // namespace korvane::layout_test
