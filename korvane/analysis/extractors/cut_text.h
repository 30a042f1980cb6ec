#pragma once
// Shorthands over the text primitives for the extractors that read a page through its browser
// and for the handlers of secondary documents.
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/text.h"
#include "korvane/analysis/extractors/marker_scan.h"

// In a namespace of their own: other extractor files keep their own small helpers. Presence of
// a marker is common/text.h's Contains: every marker these files test is a non-empty literal
// (or one joined to such a literal), so its "an empty part is contained" never comes into play.
namespace korvane::cut {

// The trimmed text between the first `after` and the `before` that follows it; empty when
// either is missing.
inline std::string_view Between(std::string_view text, std::string_view after, std::string_view before) {
  return TextBeforeOr(TextAfterOr(text, after, {}), before, {});
}

// The same inside a row walk over one page: the scan remembers where each marker next occurs.
inline std::string_view Between(MarkerScan& scan, std::string_view text, std::string_view after,
                                std::string_view before) {
  return scan.BeforeOr(scan.AfterOr(text, after, {}), before, {});
}

// The value of an XML element <e>...</e> (first occurrence), empty when missing.
inline std::string_view ElementValue(std::string_view text, std::string_view element) {
  return Between(text, "<" + std::string(element) + ">", "</" + std::string(element) + ">");
}

// The value of an attribute a="..." (first occurrence of a="), empty when missing.
inline std::string_view AttributeValue(std::string_view text, std::string_view attribute) {
  return Between(text, std::string(attribute) + "=\"", "\"");
}

inline std::string Concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  std::size_t size = 0;
  for (auto p : parts) size += p.size();
  out.reserve(size);
  for (auto p : parts) out += p;
  return out;
}

}  // namespace korvane::cut
