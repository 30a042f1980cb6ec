#pragma once
// slist.ini: the services of the Go menu's five submenus and of the settings window's lists.
// One entry per line ("Caption http://address"), ";" starts a comment, an empty line starts the
// next group.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::rules {

// Groups 0..4 fill the five submenus; later groups get no menu.
inline constexpr int kServiceMenuGroups = 5;
// An entry with this address is shown by its caption only and does nothing ("-": a separator).
inline constexpr std::string_view kInertServiceAddress = "http://-";

struct ServiceEntry {
  int group = 0;
  std::string caption;
  std::string address;
  bool Inert() const { return address == kInertServiceAddress; }
  bool Separator() const { return Inert() && caption == "-"; }
};

// The entries of the file's text: UTF-8, or Windows-1251 when it is not valid UTF-8.
std::vector<ServiceEntry> ParseServiceList(std::string_view text);
// The file's entries; nothing when it cannot be read.
std::optional<std::vector<ServiceEntry>> LoadServiceList(const std::string& path);

// The addresses the settings window's two drop-down lists offer: every entry that does something.
std::vector<std::string> ServicePageChoices(const std::vector<ServiceEntry>& entries);

}  // namespace korvane::rules
