#pragma once
// Handing a link to the downloader Dramlet through "d.dat", or opening it in a new window
// through "data.dat". Both files are written in the state folder; the programs are started
// from the program folder.
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/launcher.h"
#include "korvane/links/link_list.h"
#include "korvane/transfer/download_naming.h"

namespace korvane {

inline constexpr std::string_view HandOffFileName = "d.dat";
inline constexpr std::string_view DownloaderExecutableName = "Dramlet";
inline constexpr std::string_view VantrelExecutableName = "vantrel";

struct HandOffPlaces {
  std::string stateFolder;    // where "d.dat" and "data.dat" are written
  std::string programFolder;  // where "Dramlet" and "korvane" are started from
  Launcher* launcher = nullptr;
};

// 11 digits, each from 0 to 8.
std::string HandOffToken(std::mt19937& random);
// A generator seeded from the clock (and the system's entropy).
std::mt19937 SeededHandOffRandom();

// R "@" address R "1" R title R page R kind, with a fresh token R that occurs in none of the
// fields (so the reader's split cannot go wrong); line breaks in fields become blanks.
std::string LinkLine(std::string_view address, std::string_view title, std::string_view page,
                     std::string_view kind, std::mt19937& random);

// The link line for a ShownLinks row.
std::string HandOffLine(const ShownRow& row, std::mt19937& random);

// Writes "d.dat" (command line, then the link line or an empty line; CR LF) and starts Dramlet.
// False when the file could not be written (nothing is started then).
bool HandToDownloader(char command, std::string_view linkLine, const HandOffPlaces& places);

// The pane's click: a list row goes to Dramlet when it is used, anything else opens in a new
// window.
bool OpenPaneLink(int rowIndex, std::string_view address, bool useDramlet,
                  const std::vector<ShownRow>& shownLinks, const HandOffPlaces& places, std::mt19937& random);

// The name HandBrowserDownloadToDownloader hands over: the title of the page's link to the address when there
// is one, else the last path part of the address up to its first point, or "untitled".
std::string BrowserDownloadName(std::string_view address, std::string_view linkTitle);
// The main browser's download of a torrent-like address goes to Dramlet.
bool HandBrowserDownloadToDownloader(std::string_view address, std::string_view linkTitle,
                                     std::string_view currentPageAddress, const HandOffPlaces& places,
                                     std::mt19937& random);

// The toolbar's downloader button: open Dramlet with nothing to do.
bool OpenDownloader(const HandOffPlaces& places);

}  // namespace korvane
