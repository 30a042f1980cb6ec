#pragma once
// The browser's settings in FINI.ini: each key, its section and its default live here once, and
// every reader and writer goes through these functions. Writers return false when the file
// could not be written.
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {
class IniFile;
}

namespace korvane::rules {

// ---- the links list ([mm]) ----
bool RemoveIdentical(const IniFile& ini);  // identical rows are removed
bool SetRemoveIdentical(IniFile& ini, bool on);
bool IdentityBySizeAndKind(const IniFile& ini);  // rows of one size and kind count as identical
bool PaneOnRight(const IniFile& ini);            // the links pane beside the page, not below
bool SetPaneOnRight(IniFile& ini, bool on);
bool UseDramlet(const IniFile& ini);  // a clicked link goes to the external downloader

// ---- the home page and the two search pages ([mm]) ----
// Stored in display form; the browser is sent them in navigation form (ReadSearchPages).
struct SearchPages {
  std::string home, video, audio;
  bool operator==(const SearchPages&) const = default;
};
SearchPages StoredSearchPages(const IniFile& ini);  // VKontakte's pages by default
bool StoreSearchPages(IniFile& ini, const SearchPages& displayForm);

// ---- the first-run service chooser ([vkmlFm]) ----
std::int64_t StoredServiceTag(const IniFile& ini);
bool StoreServiceTag(IniFile& ini, int tag);

// ---- the main window ([Form]) ----
int WindowWidth(const IniFile& ini);  // outer size, frame included
int WindowHeight(const IniFile& ini);
bool WindowMaximised(const IniFile& ini);
bool SetWindowMaximised(IniFile& ini, bool maximised);
bool SetWindowSize(IniFile& ini, int width, int height, int paneHeight);
// The id of the window that captures traffic, shared by every window; 0 for none.
std::int64_t CaptureOwner(const IniFile& ini);
bool SetCaptureOwner(IniFile& ini, std::int64_t windowId);

// ---- the user's options ([Options]) ----
bool WatchRequestsOnly(const IniFile& ini);  // the traffic watcher judges requests, not answers
std::string ChosenDownloadFolder(const IniFile& ini);  // empty: none chosen

// ---- self-update ([upd]) ----
// The maker's public key, used while none is stored. Its secret half is kept by whoever signs
// releases, never in this tree.
inline constexpr std::string_view DefaultUpdateKey =
    "e4e69bd051f2e035a0e421bfe4ff702e3e1758f4258859e7ae771ad3615d4ea5";
std::string UpdateSite(const IniFile& ini);  // the maker's site over https by default
std::string UpdateKey(const IniFile& ini);   // a stored empty key stays empty (and fails every check)

}  // namespace korvane::rules
