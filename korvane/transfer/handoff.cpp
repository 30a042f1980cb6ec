/*
 * Hands a link to the Dramlet downloader by writing a command and a single link line to "d.dat" in
 * the state folder, then starting the program; other pane clicks open in a new window instead.
 * LinkLine does the joining: it separates address, title, page and kind with a random digit token
 * that none of the fields contains. HandOffLine feeds it from a list row, and
 * HandBrowserDownloadToDownloader feeds it from a browser download. One generator, made by
 * SeededHandOffRandom, is passed by reference to every call that draws a token.
 */
#include "korvane/transfer/handoff.h"

#include <chrono>

#include "common/files.h"
#include "common/open_in_new_window.h"
#include "common/text.h"
#include "korvane/transfer/download_naming.h"

namespace korvane {
namespace {

// Each CR and each LF becomes one blank, so "Two\r\nlines" reads "Two  lines" and the file keeps
// one line per part.
std::string OneLine(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

}  // namespace

std::string HandOffToken(std::mt19937& random) {
  std::uniform_int_distribution<int> digit(0, 8);
  std::string token;
  for (int i = 0; i < 11; ++i) token += static_cast<char>('0' + digit(random));
  return token;
}

std::mt19937 SeededHandOffRandom() {
  std::random_device device;
  // Only the low 32 bits of the clock count are kept; seed_seq mixes them with one random_device
  // value.
  auto clock = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::seed_seq seed{clock, device()};
  return std::mt19937(seed);
}

std::string LinkLine(std::string_view address, std::string_view title, std::string_view page,
                     std::string_view kind, std::mt19937& random) {
  const std::string fields[] = {OneLine(address), OneLine(title), OneLine(page), OneLine(kind)};
  std::string r;
  // Draws up to 1000 tokens and stops at the first one found in none of the cleaned fields.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    r = HandOffToken(random);
    bool clash = false;
    for (const auto& f : fields) clash = clash || f.find(r) != std::string::npos;
    if (!clash) break;
  }
  // With token T, address "a", title "t", page "p" and kind "k", the result is T@aT1TtTpTk; the
  // "1" is a fixed field between address and title.
  return r + "@" + fields[0] + r + "1" + r + fields[1] + r + fields[2] + r + fields[3];
}

std::string HandOffLine(const ShownRow& row, std::mt19937& random) {
  // An empty kind is sent as "-", so that field is never empty.
  std::string kind = row.Kind.empty() ? std::string("-") : row.Kind;
  return LinkLine(DownloadAddress(row), DownloadTitle(row), row.PageAddress, kind, random);
}

bool HandToDownloader(char command, std::string_view linkLine, const HandOffPlaces& places) {
  std::string text;
  text += command;
  text += "\r\n";
  text += linkLine;
  text += "\r\n";
  // Folders are joined by plain concatenation, so each folder must already end with its separator,
  // as "/opt/korvane/" does in the tests.
  if (!WriteFileAtomic(places.stateFolder + std::string(HandOffFileName), text)) return false;
  // Without a launcher the file is still written and true is returned; only the start is skipped.
  if (places.launcher) places.launcher->Start(places.programFolder + std::string(DownloaderExecutableName));
  return true;
}

bool OpenPaneLink(int rowIndex, std::string_view address, bool useDramlet,
                  const std::vector<ShownRow>& shownLinks, const HandOffPlaces& places,
                  std::mt19937& random) {
  // A row goes to Dramlet only when Dramlet is chosen and the index lies inside the list. An index
  // out of range falls through to the new window.
  if (rowIndex >= 0 && useDramlet && static_cast<std::size_t>(rowIndex) < shownLinks.size())
    return HandToDownloader('1', HandOffLine(shownLinks[static_cast<std::size_t>(rowIndex)], random), places);
  // Opening a new window needs the launcher, so without one the click fails.
  if (!places.launcher) return false;
  return OpenInNewWindow(address, places.stateFolder, places.programFolder, *places.launcher);
}

std::string BrowserDownloadName(std::string_view address, std::string_view linkTitle) {
  if (!linkTitle.empty()) return std::string(linkTitle);
  std::string_view s = address;
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  auto slash = s.rfind('/');
  if (slash != std::string_view::npos) s = s.substr(slash + 1);
  auto dot = s.find('.');
  // Keeps the text before the first point: "abc.def.torrent" gives "abc". "download", from
  // ".../part/download/" after its trailing slash is dropped, has no point, becomes empty and then
  // "untitled", as does a part that trims to nothing.
  s = dot == std::string_view::npos ? std::string_view() : s.substr(0, dot);
  std::string name(Trimmed(s));
  return name.empty() ? std::string("untitled") : name;
}

bool HandBrowserDownloadToDownloader(std::string_view address, std::string_view linkTitle,
                                     std::string_view currentPageAddress, const HandOffPlaces& places,
                                     std::mt19937& random) {
  // Browser downloads always go out with kind "ator".
  return HandToDownloader(
      '1', LinkLine(address, BrowserDownloadName(address, linkTitle), currentPageAddress, "ator", random),
      places);
}

// Command '2' with an empty link line writes "2\r\n\r\n".
bool OpenDownloader(const HandOffPlaces& places) { return HandToDownloader('2', "", places); }

}  // namespace korvane
