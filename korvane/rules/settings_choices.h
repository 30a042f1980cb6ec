#pragma once
// The home page and the two search pages: what FINI.ini holds for them, what the service chooser
// and the settings window's OK make of them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "korvane/rules/browser_settings.h"

namespace korvane {
class IniFile;
}

namespace korvane::rules {

// The stored pages (StoredSearchPages) in navigation form, as the browser is sent them.
SearchPages ReadSearchPages(const IniFile& ini);

// The chooser's services by tag; the last is the default choice.
inline constexpr int kChooserServices = 7;
inline constexpr int kDefaultServiceTag = 6;
struct ChooserService {
  const char* button;   // the radio button's object name
  const char* caption;  // its caption when the interface texts give none
  const char* textKey;  // "vkmlFm" key of its caption, or nullptr
  SearchPages pages;    // as the service gives them
};
const std::array<ChooserService, kChooserServices>& ChooserServices();

// The tag checked when the chooser opens with this tag stored: that one, or the default
// for a value outside 0-6.
int CheckedServiceTag(std::int64_t stored);
int CheckedServiceTag(const IniFile& ini);

// The chooser's OK for tag (0-6): stores the choice and the service's three pages (display
// form) and gives the pages as read back.
SearchPages ChooseService(IniFile& ini, int tag);

// The settings window's OK: a field whose text, trimmed, is longer than four characters gives
// its page (the text as typed, in navigation form); otherwise the page is kept. All three are
// written (display form). Returns the pages now in force.
SearchPages ApplySettings(IniFile& ini, const SearchPages& current, std::string_view homeField,
                          std::string_view videoField, std::string_view audioField);

}  // namespace korvane::rules
