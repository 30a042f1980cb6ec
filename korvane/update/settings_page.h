#pragma once
// The maker's settings page: the fields an update and the maker's message are read from. The
// page is read as markup only; nothing on it runs.
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/ini_file.h"
#include "korvane/transfer/http_client.h"

namespace korvane::update {

inline constexpr std::string_view SettingsPagePath = "/krv/settings73.htm";
inline constexpr std::string_view SettingsPageMarker = "krvsettings";
// A settings page larger than this is not one.
inline constexpr std::size_t MaxSettingsPageBytes = 1 << 20;

// The update site of the settings (rules::UpdateSite) less one trailing "/", plus the page's
// path.
std::string SettingsPageAddress(const IniFile& settings);

struct SettingsPage {
  std::string archiveAddress;  // "uurl"
  std::string version;         // "uver"
  std::string archiveSize;     // "usiz"
  std::string message;         // "msg", line marks not yet expanded
  std::string caption;         // "cap"
  // The "@@@INDEX=VALUE###" entries: 0 the message kind, 1 its number, 2 its address.
  std::map<std::int64_t, std::string> entries;

  std::string Entry(std::int64_t index) const;
};

// Nothing when the markup lacks the marker (the page did not load as the settings page).
std::optional<SettingsPage> ReadSettingsPage(std::string_view markup);

// The text without tags, entities decoded, of the first element whose id attribute is `id`;
// empty when there is none.
std::string ElementText(std::string_view markup, std::string_view id);
std::map<std::int64_t, std::string> ReadPageEntries(std::string_view markup);

// The body of a 200 answer to a GET of an http or https address (up to five redirects
// followed), at most maxBytes long; nothing on any failure. Setting *stop from another thread
// ends the transfer soon (a closing program does not wait out the timeouts).
std::optional<std::string> FetchText(const std::string& address, std::size_t maxBytes,
                                     const HttpOptions& http = {}, const std::atomic<bool>* stop = nullptr);

// True for an address starting "http://" or "https://" (any case) with something after it.
bool IsWebAddress(std::string_view address);

}  // namespace korvane::update
