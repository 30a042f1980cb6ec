#pragma once
// The extractors' test page: a page session over given texts and the simulated clock, with a
// recorder of secondary-document requests and a pane that counts its renderings, and the list
// read back as entries or as whole rows.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "korvane/analysis/page_session.h"

namespace korvane::testing {

// The service's row with that name; a test that names a row its service lacks fails.
inline const MarkerRow& NamedRow(const Service& service, std::string_view name) {
  if (const MarkerRow* row = RowNamed(service, name)) return *row;
  throw std::invalid_argument(std::string(service.name) + " has no row " + std::string(name));
}

struct RecordedRequest {
  const SecondaryDocument* document;
  std::string address;
  bool operator==(const RecordedRequest&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const RecordedRequest& r) {
  return os << (r.document ? r.document->name : "no document") << " " << r.address;
}

struct RecordingSecondary : SecondaryDocuments {
  std::vector<RecordedRequest> requests;
  void Request(const SecondaryDocument& document, const std::string& address) override {
    requests.push_back({&document, address});
  }
};

struct CountingView : LinkListView {
  int renders = 0;
  void RenderPane() override { ++renders; }
};

// The fields an extractor decides; PageAddress is always the page's own address.
struct Entry {
  Entry(std::string entryTitle, std::string entryInfo, std::string entryAddress,
        std::string entryDuration = {}, std::string entrySize = {}, std::string entryKind = {})
      : title(std::move(entryTitle)),
        info(std::move(entryInfo)),
        address(std::move(entryAddress)),
        duration(std::move(entryDuration)),
        size(std::move(entrySize)),
        kind(std::move(entryKind)) {}
  std::string title, info, address, duration, size, kind;
  bool operator==(const Entry&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "{" << e.title << " | " << e.info << " | " << e.address << " | " << e.duration << " | "
            << e.size << " | " << e.kind << "}";
}

// Title, Info, Address, Duration, Size, PageAddress, AltAddress, Kind.
using Fields = std::array<std::string, 8>;

struct TestPage {
  explicit TestPage(std::string address = "http://www.site.test/page",
                    const ServiceTables& services = BuiltInServiceTables())
      : session(view, {.services = &services}) {
    analysis.CurrentPageAddress = std::move(address);
  }

  CountingView view;
  SimulatedPageSession<RecordingSecondary> session;
  ProbeCache& cache = session.Cache();
  LinkList& links = session.Links();
  GivenPageTexts& texts = session.Given();
  SimClock& clock = session.Simulated();
  RecordingSecondary& secondary = session.Requests();
  PageAnalysis& analysis = session.Analysis();

  // Every entry, checked to carry the page's own address and no alternative address.
  std::vector<Entry> Entries() const {
    std::vector<Entry> out;
    for (std::size_t i = 0; i < links.PageLinks.RecordCount(); ++i) {
      const MediaLink r = links.PageLinks.Record(i);
      EXPECT_EQ(r.PageAddress, analysis.CurrentPageAddress);
      EXPECT_EQ(r.AltAddress, "-");
      out.push_back({r.Title, r.Info, r.Address, r.Duration, r.Size, r.Kind});
    }
    return out;
  }

  // A whole row as the extractors of the marker-recognised layouts write it: Info empty, the
  // page as PageAddress.
  Fields Row(std::string title, std::string address, std::string duration = {}, std::string size = {},
             std::string altAddress = "-", std::string kind = {}) const {
    return {std::move(title),      "",
            std::move(address),    std::move(duration),
            std::move(size),       analysis.CurrentPageAddress,
            std::move(altAddress), std::move(kind)};
  }

  std::vector<Fields> Rows() const {
    std::vector<Fields> out;
    for (std::size_t r = 0; r < links.PageLinks.RecordCount(); ++r) {
      Fields f;
      for (std::size_t i = 0; i < f.size(); ++i) f[i] = links.PageLinks.Field(r, static_cast<LinkField>(i));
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

  // ProbeCache lines, each "address|final|size|kind".
  std::vector<std::string> Seeds() const {
    std::vector<std::string> out;
    for (const auto& line : cache.Lines()) {
      std::string shown = line;
      for (std::size_t at; (at = shown.find(FieldSeparator)) != std::string::npos;)
        shown.replace(at, FieldSeparator.size(), "|");
      out.push_back(shown);
    }
    return out;
  }

  // The line that seeding an address puts into the probe cache.
  static std::string SeedLine(const std::string& address) {
    return address + std::string(FieldSeparator) + "-" + std::string(FieldSeparator) +
           std::string(UnknownSize) + std::string(FieldSeparator);
  }
  std::vector<std::string> CacheLines() const { return {cache.Lines().begin(), cache.Lines().end()}; }
};

}  // namespace korvane::testing
