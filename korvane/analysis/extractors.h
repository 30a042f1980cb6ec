#pragma once
// The extractor registry: one row per service. Adding a service is one function in its own
// file and one row in extractor_registry.cpp.
#include <span>
#include <string_view>

namespace korvane {

class PageAnalysis;

// An extractor over one page text that SetID (or VSTmr) recognised by its SiteCode.
using TextExtractor = void (*)(PageAnalysis& page, std::string_view text);
// An extractor that isComplete runs directly; it reads the page texts it needs itself.
using PageExtractor = void (*)(PageAnalysis& page);
// A handler of a secondary document (tag, document text).
using SecondaryHandler = void (*)(PageAnalysis& page, std::string_view text);

// SetID's row 10 (Mail.Ru player settings) runs without ExtractBySiteCode; its row key:
inline constexpr int MailRuSettingsCode = -10;

// nullptr when the code has no extractor (yet).
TextExtractor ExtractorForSiteCode(int siteCode);
// Named extractors of isComplete's table, by the label passed to SiteMatches.
PageExtractor ExtractorForService(std::string_view label);
SecondaryHandler HandlerForSecondaryTag(int tag);

// The MVTmr handler: turns the report in PageAnalysis::Sniffed into an entry.
void HandleSniffedMedia(PageAnalysis& page);

struct SiteCodeRow {
  int code;
  TextExtractor extract;
};
struct ServiceRow {
  std::string_view label;
  PageExtractor extract;
};
struct SecondaryRow {
  int tag;
  SecondaryHandler handle;
};
struct ExtractorTables {
  std::span<const SiteCodeRow> siteCodes;
  std::span<const ServiceRow> services;
  std::span<const SecondaryRow> secondary;
};

// The tables the program ships with.
const ExtractorTables& BuiltInExtractorTables();
// Lets a test dispatch to its own fakes; nullptr goes back to the built-in tables. The tables
// must outlive their use.
void UseExtractorTables(const ExtractorTables* tables);

}  // namespace korvane
