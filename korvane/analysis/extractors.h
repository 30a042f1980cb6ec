#pragma once
// The extractor registry: one row per service. Adding a service is one function in its own
// file and one row in extractor_registry.cpp.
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

}  // namespace korvane
