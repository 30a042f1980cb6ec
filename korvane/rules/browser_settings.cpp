/*
 * Ties each setting to its section and key in an IniFile and supplies its default, which a reader
 * returns while the key is absent. Booleans, integers and strings go through the IniFile's typed
 * reads and writes. Writers that touch several keys try every key and return false if any write
 * failed. Defaults that depend on other modules are built here from VkontakteDomain and MakerSite.
 */
#include "korvane/rules/browser_settings.h"

#include "common/ini_file.h"
#include "common/maker_site.h"
#include "korvane/analysis/service_hosts.h"
#include "korvane/rules/shell_values.h"

namespace korvane::rules {
namespace {

constexpr const char* kList = "mm";
constexpr const char* kChooser = "vkmlFm";
constexpr const char* kWindow = "Form";
constexpr const char* kOptions = "Options";
constexpr const char* kUpdate = "upd";

std::string VkontaktePage(std::string_view rest = {}) {
  return "http://" + std::string(VkontakteDomain) + std::string(rest);
}

std::string MakerSiteOverHttps() {
  std::string_view site = MakerSite;
  const auto scheme = site.find("://");
  return "https://" + std::string(scheme == std::string_view::npos ? site : site.substr(scheme + 3));
}

}  // namespace

bool RemoveIdentical(const IniFile& ini) { return ini.ReadBool(kList, "mm2b", true); }
bool SetRemoveIdentical(IniFile& ini, bool on) { return ini.WriteBool(kList, "mm2b", on); }
bool IdentityBySizeAndKind(const IniFile& ini) { return ini.ReadBool(kList, "mm33b", true); }
bool PaneOnRight(const IniFile& ini) { return ini.ReadBool(kList, "wlps", false); }
bool SetPaneOnRight(IniFile& ini, bool on) { return ini.WriteBool(kList, "wlps", on); }
bool UseDramlet(const IniFile& ini) { return ini.ReadBool(kList, "mmdmlb", true); }

SearchPages StoredSearchPages(const IniFile& ini) {
  return {ini.ReadString(kList, "homepage", VkontaktePage()),
          ini.ReadString(kList, "vkvd", VkontaktePage("/gsearch.php?section=video")),
          ini.ReadString(kList, "vkad", VkontaktePage("/gsearch.php?section=audio"))};
}

bool StoreSearchPages(IniFile& ini, const SearchPages& displayForm) {
  bool ok = ini.WriteString(kList, "homepage", displayForm.home);
  // The write stands before "&& ok", so a failed earlier key never skips the later writes.
  ok = ini.WriteString(kList, "vkvd", displayForm.video) && ok;
  return ini.WriteString(kList, "vkad", displayForm.audio) && ok;
}

std::int64_t StoredServiceTag(const IniFile& ini) { return ini.ReadInteger(kChooser, "ms", 0); }
bool StoreServiceTag(IniFile& ini, int tag) { return ini.WriteInteger(kChooser, "ms", tag); }

int WindowWidth(const IniFile& ini) {
  return static_cast<int>(ini.ReadInteger(kWindow, "Width", DefaultWindowWidth));
}
int WindowHeight(const IniFile& ini) {
  return static_cast<int>(ini.ReadInteger(kWindow, "Height", DefaultWindowHeight));
}
bool WindowMaximised(const IniFile& ini) { return ini.ReadBool(kWindow, "Max", false); }
bool SetWindowMaximised(IniFile& ini, bool maximised) { return ini.WriteBool(kWindow, "Max", maximised); }

bool SetWindowSize(IniFile& ini, int width, int height, int paneHeight) {
  bool ok = ini.WriteInteger(kWindow, "Width", width);
  ok = ini.WriteInteger(kWindow, "Height", height) && ok;
  return ini.WriteInteger(kWindow, "Panel", paneHeight) && ok;
}

std::int64_t CaptureOwner(const IniFile& ini) { return ini.ReadInteger(kWindow, "translate", 0); }
bool SetCaptureOwner(IniFile& ini, std::int64_t windowId) { return ini.WriteInteger(kWindow, "translate", windowId); }

// Only the exact text "1" turns this on, and any other stored text reads as off.
bool WatchRequestsOnly(const IniFile& ini) { return ini.ReadString(kOptions, "sniff", "0") == "1"; }
std::string ChosenDownloadFolder(const IniFile& ini) { return ini.ReadString(kOptions, "dfolder", ""); }

std::string UpdateSite(const IniFile& ini) { return ini.ReadString(kUpdate, "site", MakerSiteOverHttps()); }
std::string UpdateKey(const IniFile& ini) { return ini.ReadString(kUpdate, "key", DefaultUpdateKey); }

}  // namespace korvane::rules
