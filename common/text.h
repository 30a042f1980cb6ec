#pragma once
// Substring primitives every extractor cuts page text with. All searches are byte-wise,
// case-sensitive and find the first occurrence; "trimmed" strips bytes 0..32 at both ends.
// Nothing here copies the rest of a text in a loop, so scanning stays linear.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

std::string_view Trimmed(std::string_view text);

// Part after the first marker, trimmed; the text itself (untrimmed) when the marker is absent.
std::string_view TextAfter(std::string_view text, std::string_view marker);
// Part before the first marker, trimmed; the text itself (untrimmed) when the marker is absent.
std::string_view TextBefore(std::string_view text, std::string_view marker);
std::string_view TextAfterOr(std::string_view text, std::string_view marker, std::string_view fallback);
std::string_view TextBeforeOr(std::string_view text, std::string_view marker, std::string_view fallback);

// Replaces find by replacement, restarting at the text's start after each replacement
// (so "&amp;amp;" -> "&"); an empty find leaves the text unchanged.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);

bool IsDigits(std::string_view text);
// Decimal digits only, as typed options and counts are written: nothing for a sign, a blank,
// an empty text or a number beyond 64 bits. Leading zeros are fine.
std::optional<std::int64_t> WholeNumber(std::string_view text);
bool IsDurationText(std::string_view text);
std::string StripTags(std::string_view text);
std::string UrlEncode(std::string_view text);
std::string UrlDecode(std::string_view text);
std::string UnescapeU00(std::string_view text);
bool SiteMatches(std::string_view name, std::string_view address);

// Lower case for comparing titles: ASCII and the Cyrillic letters (UTF-8); other bytes as they are.
std::string LowerCase(std::string_view text);

// Helpers for protocol and file-format texts (headers, host names, keys), where only ASCII
// letters fold and no locale applies.
bool Contains(std::string_view text, std::string_view part);  // an empty part is contained
std::string AsciiLowerCase(std::string_view text);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);  // ASCII letters fold
// Trims that differ from Trimmed on purpose, named for what they strip.
std::string_view TrimmedSpaces(std::string_view text);         // ' ' only
std::string_view TrimmedSpacesAndTabs(std::string_view text);  // ' ' and TAB
std::string_view TrimmedWhitespace(std::string_view text);     // ' ', TAB, CR, LF

}  // namespace korvane
